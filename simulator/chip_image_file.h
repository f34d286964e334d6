#pragma once

#include "protocol/chip_table.h"
#include "simulator/shared_mapping.h"

#include <cstdint>
#include <memory>
#include <string>

#include <sys/types.h>

namespace tarvello {

// The file a simulated chip lives in between runs: the chip's bytes, raw,
// chip-size long, nothing else. While a board uses it, the file is the
// chip: its cells are a shared mapping of the file, so a byte is in the
// file the moment a pulse programs it, as it is in a real chip whatever
// happens to the program afterwards (kill -9 included). The file is locked
// (flock) for as long as this object lives, so that a second program on
// the same image is refused instead of losing the first one's bytes.
class ChipImageFile {
public:
    // Opens `file` (made, erased, when it does not exist; the end of any
    // chain of links, which the caller has followed), locks it and maps it.
    // A shorter file is the start of the chip: it is made chip-size with
    // erased cells (0xFF) after its bytes. A longer one is refused and left
    // as it was, since its tail would be lost. `name` is the file as the
    // user gave it, for the messages. Null, with `error` saying why, when
    // the file cannot be used.
    static std::unique_ptr<ChipImageFile> open(const std::string& file, const std::string& name,
                                               ChipType chip, std::string& error);

    ~ChipImageFile();
    ChipImageFile(const ChipImageFile&) = delete;
    ChipImageFile& operator=(const ChipImageFile&) = delete;

    ChipType chip() const { return chip_; }
    // The file opened (links followed), and the name the user gave it.
    const std::string& file() const { return file_; }
    const std::string& name() const { return name_; }
    std::uint8_t* cells() const { return cells_.data(); }
    // Whether open made the file (it did not exist before): a start that
    // fails after the open removes it again, so it leaves nothing behind.
    bool made() const { return made_; }
    // Puts the programmed cells on the disk and waits for it, so they
    // survive a power cut as well. Empty, or the reason.
    std::string sync() const;

private:
    ChipImageFile(int fd, std::string file, std::string name, ChipType chip, bool made,
                  SharedMapping cells);

    int fd_;
    std::string file_;
    std::string name_;
    ChipType chip_;
    bool made_;
    SharedMapping cells_;
};

// The process that holds a flock lock on the file on device `major`:`minor`
// with inode `inode`, as the kernel lists locks in /proc/locks
// (`proc_locks` is that file's text); 0 when it lists none (or the holder is
// in no pid space this process can see).
pid_t flock_holder(const std::string& proc_locks, unsigned major, unsigned minor, ino_t inode);

} // namespace tarvello
