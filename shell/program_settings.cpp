#include "shell/program_settings.h"

#include "widgets/latin1_text.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tarvello {

namespace {

const QString chip_type_key = QStringLiteral("chip_type");
const QString last_folder_key = QStringLiteral("last_folder");
const QString verified_reads_key = QStringLiteral("verify_reads");
const QString recent_files_key = QStringLiteral("recent_files");

QString clean_path(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList with_recent_file(QStringList list, const QString& path, int limit) {
    const QString cleaned = clean_path(path);
    list.removeIf([&](const QString& entry) { return clean_path(entry) == cleaned; });
    list.prepend(cleaned);
    while (list.size() > limit) {
        list.removeLast();
    }
    return list;
}

ProgramSettings::ProgramSettings() = default;

ProgramSettings::ProgramSettings(std::unique_ptr<QSettings> store) : store_(std::move(store)) {
    if (!store_) {
        return;
    }
    // The file may have been edited by hand: an unknown type falls back to
    // the start type, and the list is rebuilt through the same rule as a
    // new entry, so it holds no empty names, duplicates or extra entries.
    const std::string type = store_->value(chip_type_key).toString().toStdString();
    const auto stored_type = chip_type_from_name(type);
    chip_type_ = stored_type.value_or(chip_table.front().type);
    chip_type_chosen_ = stored_type.has_value();
    // Read as QVariant reads a hand-edited value: only "false", "0" or an
    // empty value turn verified reads off.
    verified_reads_ = store_->value(verified_reads_key, true).toBool();
    last_folder_ = store_->value(last_folder_key).toString();
    const QStringList stored = store_->value(recent_files_key).toStringList();
    for (auto it = stored.crbegin(); it != stored.crend(); ++it) {
        if (!it->isEmpty()) {
            recent_files_ = with_recent_file(recent_files_, *it, recent_limit);
        }
    }
}

ProgramSettings::~ProgramSettings() = default;
ProgramSettings::ProgramSettings(ProgramSettings&&) noexcept = default;
ProgramSettings& ProgramSettings::operator=(ProgramSettings&&) noexcept = default;

// Each change is written at once (see write()); a change to what is already
// there (OK on the type in force, the newest file loaded again) writes
// nothing.

void ProgramSettings::set_chip_type(ChipType type) {
    if (type == chip_type_ && chip_type_chosen_) {
        return;
    }
    chip_type_ = type;
    chip_type_chosen_ = true;
    write();
}

void ProgramSettings::set_verified_reads(bool on) {
    if (on == verified_reads_) {
        return;
    }
    verified_reads_ = on;
    write();
}

void ProgramSettings::note_file(const QString& path) {
    QStringList files = with_recent_file(recent_files_, path, recent_limit);
    QString folder = QFileInfo(files.first()).absolutePath();
    if (files == recent_files_ && folder == last_folder_) {
        return;
    }
    recent_files_ = std::move(files);
    last_folder_ = std::move(folder);
    write();
}

void ProgramSettings::forget_recent_file(const QString& path) {
    const QString cleaned = clean_path(path);
    if (recent_files_.removeIf([&](const QString& entry) { return entry == cleaned; }) > 0) {
        write();
    }
}

void ProgramSettings::clear_recent_files() {
    if (!recent_files_.isEmpty()) {
        recent_files_.clear();
        write();
    }
}

void ProgramSettings::reset() {
    chip_type_ = chip_table.front().type;
    chip_type_chosen_ = false;
    verified_reads_ = true;
    last_folder_.clear();
    recent_files_.clear();
    if (store_) {
        store_->clear();
        store_->sync();
    }
}

void ProgramSettings::write() {
    if (!store_) {
        return;
    }
    // A type nobody chose is not remembered: the next start may then take
    // the simulated chip's.
    if (chip_type_chosen_) {
        store_->setValue(chip_type_key, latin1_text(chip_name(chip_type_)));
    }
    store_->setValue(verified_reads_key, verified_reads_);
    store_->setValue(last_folder_key, last_folder_);
    store_->setValue(recent_files_key, recent_files_);
    // Written at once: the settings are small, and a program ended by a
    // signal or a crash keeps what the user chose up to then.
    store_->sync();
}

} // namespace tarvello
