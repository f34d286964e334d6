/* A helper for the kernel tests, run inside the guest.
 *
 *   port_helper mark N          writes the bytes A5 N 5A to the data register
 *                               at 0x378, so that the host can cut QEMU's port
 *                               trace into the part of each case
 *   port_helper claim DEV       holds a plain (shared) ppdev claim of DEV
 *   port_helper exclusive DEV   holds an exclusive ppdev claim of DEV
 *
 * A claim is held until the helper is killed; "claimed" on standard output
 * says it is held, so that the test can go on without waiting for a time.
 */
#include <fcntl.h>
#include <linux/ppdev.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/io.h>
#include <sys/ioctl.h>
#include <unistd.h>

static int mark(int n) {
    if (ioperm(0x378, 3, 1) != 0) {
        perror("ioperm");
        return 1;
    }
    outb(0xA5, 0x378);
    outb((unsigned char)n, 0x378);
    outb(0x5A, 0x378);
    return 0;
}

static int hold(const char* device, int exclusive) {
    const int fd = open(device, O_RDWR);
    if (fd < 0) {
        perror(device);
        return 1;
    }
    if (exclusive && ioctl(fd, PPEXCL) != 0) {
        perror("PPEXCL");
        return 1;
    }
    if (ioctl(fd, PPCLAIM) != 0) {
        perror("PPCLAIM");
        return 1;
    }
    printf("claimed\n");
    fflush(stdout);
    for (;;) {
        pause();
    }
}

int main(int argc, char** argv) {
    if (argc == 3 && strcmp(argv[1], "mark") == 0) {
        return mark(atoi(argv[2]));
    }
    if (argc == 3 && strcmp(argv[1], "claim") == 0) {
        return hold(argv[2], 0);
    }
    if (argc == 3 && strcmp(argv[1], "exclusive") == 0) {
        return hold(argv[2], 1);
    }
    fprintf(stderr, "usage: port_helper mark N | claim DEVICE | exclusive DEVICE\n");
    return 2;
}
