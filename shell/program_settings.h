#pragma once

#include "protocol/chip_table.h"

#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace tarvello {

// The places and choices the program remembers from one run to the next:
// the chip type last chosen, whether reads are verified, the folder of the
// last load or save and the files last loaded or saved. The values live here for the run; with a
// store they are read from it at start and written to it on every change,
// so a crash or a killed session does not lose them. Without a store (the
// tests' default) nothing outlives the object.
class ProgramSettings {
public:
    // How many files "Recent files" lists.
    static constexpr int recent_limit = 8;

    ProgramSettings();
    explicit ProgramSettings(std::unique_ptr<QSettings> store);
    ~ProgramSettings();
    ProgramSettings(ProgramSettings&&) noexcept;
    ProgramSettings& operator=(ProgramSettings&&) noexcept;
    ProgramSettings(const ProgramSettings&) = delete;
    ProgramSettings& operator=(const ProgramSettings&) = delete;

    // The start type, the chip table's first row (the 2764), until a type
    // is chosen, and after a stored name that is no row's.
    ChipType chip_type() const { return chip_type_; }
    // Whether a type was chosen (in this run or a remembered one).
    bool chip_type_chosen() const { return chip_type_chosen_; }
    void set_chip_type(ChipType type);

    // The read dialog's "Verify (read twice)": on until the user turns it off.
    bool verified_reads() const { return verified_reads_; }
    void set_verified_reads(bool on);

    // Empty until a file was loaded or saved.
    QString last_folder() const { return last_folder_; }
    // Newest first, at most recent_limit, no name twice.
    QStringList recent_files() const { return recent_files_; }

    // A file was loaded or saved: it heads the recent files and its folder
    // is where the next file dialog opens.
    void note_file(const QString& path);
    void forget_recent_file(const QString& path);
    void clear_recent_files();

    // Forgets everything, in the store as well.
    void reset();

private:
    void write();

    std::unique_ptr<QSettings> store_;
    ChipType chip_type_ = chip_table.front().type;
    bool chip_type_chosen_ = false;
    bool verified_reads_ = true;
    QString last_folder_;
    QStringList recent_files_;
};

// `list` with `path` put at its front: an earlier entry for the same file
// is dropped and the list cut to `limit` names. Paths are compared in their
// absolute, cleaned form ("/a/./b.dat" is "/a/b.dat"), which is also the
// form stored.
QStringList with_recent_file(QStringList list, const QString& path, int limit);

} // namespace tarvello
