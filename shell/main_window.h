#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <functional>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace tarvello {

class StringGrid;
class TarvelloApp;

// Settings and answer of one of the main window's two file dialogs.
struct FileDialog {
    QString Title;
    QString Filter;     // "description|pattern|description|pattern"
    QString DefaultExt; // without the dot
    QString FileName;   // proposed name on entry, chosen path on confirm
    bool save = false;
};

// The main window: toolbar, menu, status panels and the hex editor grids.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(TarvelloApp& app);
    ~TForm1() override;

    // --- toolbar -------------------------------------------------------------
    QPushButton* bitbtn0 = nullptr; // Exit
    QPushButton* BitBtn1 = nullptr; // Load
    QPushButton* bitbtn2 = nullptr; // Save
    QPushButton* BitBtn3 = nullptr; // Empty test
    QPushButton* BitBtn4 = nullptr; // Read
    QPushButton* BitBtn5 = nullptr; // Write
    QPushButton* BitBtn6 = nullptr; // Compare
    QPushButton* BitBtn7 = nullptr; // Type
    QFrame* Panel1 = nullptr;
    QLabel* Label2 = nullptr; // "Current Type:"
    QLabel* Label1 = nullptr; // chip type name
    QLabel* Label3 = nullptr; // data status
    // --- headers and grids -----------------------------------------------------
    QFrame* Panel4 = nullptr;
    QFrame* Panel5 = nullptr;
    QFrame* Panel3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label14 = nullptr;
    StringGrid* StringGrid3 = nullptr; // address column
    StringGrid* StringGrid1 = nullptr; // hex bytes
    StringGrid* StringGrid2 = nullptr; // characters
    QLineEdit* Edit1 = nullptr;        // hex overlay editor
    QLineEdit* Edit2 = nullptr;        // character overlay editor
    // --- bottom row --------------------------------------------------------------
    QFrame* Panel2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QLabel* Label8 = nullptr;        // hardware status
    QPushButton* BitBtn10 = nullptr; // first page
    QPushButton* BitBtn8 = nullptr;  // previous page
    QPushButton* BitBtn9 = nullptr;  // next page
    QPushButton* BitBtn11 = nullptr; // last page
    QPushButton* BitBtn12 = nullptr; // find
    QFrame* Panel6 = nullptr;
    QFrame* Bevel2 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr; // data size
    // --- menu ------------------------------------------------------------------------
    QMenu* File1 = nullptr;
    QAction* LaadData1 = nullptr;
    QAction* SaveData1 = nullptr;
    QAction* Exit1 = nullptr;
    QMenu* Eprom1 = nullptr;
    QAction* EmptyTest1 = nullptr;
    QAction* LoadData1 = nullptr;
    QAction* ProgramData1 = nullptr;
    QAction* Compare1 = nullptr;
    QAction* Type1 = nullptr;
    QAction* N1 = nullptr;
    // --- non-visual ------------------------------------------------------------------
    FileDialog OpenDialog1;
    FileDialog SaveDialog1;
    QTimer* Timer1 = nullptr;

    // --- creation, size, close -----------------------------------------------------
    void FormCreate();
    void FormResize();
    // The close handler: grants the close only when close_allowed is true.
    // Returns whether it was granted.
    bool FormClose();
    // Requests the main window to close, as Exit does after its guard.
    void request_close();

    // --- buffer access ---------------------------------------------------------------
    std::uint8_t get_bufferdata(std::int32_t offset) const;
    void set_bufferdata(std::int32_t offset, std::uint8_t value);

    // --- page display and editing --------------------------------------------------
    void set_pagina();
    void stringgrid1_goedit();
    void stringgrid2_goedit();
    QString controleer_grid1(const QString& text) const;

    // --- data files --------------------------------------------------------------------
    void laadfile();
    // Returns true when the save completed.
    bool savedata(const QString& file_name);
    bool run_file_dialog(FileDialog& dialog);

    // --- state shown in the window ---------------------------------------------------
    void show_data_status(const QString& text, const QColor& background);
    // After a file load or chip read: Save and the grids, and Write and
    // Compare when `chip_commands` is true.
    void enable_after_image(bool chip_commands);

    // --- command handlers --------------------------------------------------------------
    void bitbtn0Click();
    void BitBtn1Click();
    void bitbtn2Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn5Click();
    void BitBtn6Click();
    void BitBtn7Click();
    void BitBtn8Click();
    void BitBtn9Click();
    void BitBtn10Click();
    void BitBtn11Click();
    void BitBtn12Click();
    void N1Click();
    void Timer1Timer();

    // --- grid and editor events ----------------------------------------------------
    void StringGrid1Click();
    void StringGrid2Click();
    void StringGrid1DblClick();
    void StringGrid2DblClick();
    void StringGrid1KeyDown(int key);
    void StringGrid2KeyDown(int key);
    bool StringGrid1SelectCell(int col, int row);
    bool StringGrid2SelectCell(int col, int row);
    void Edit1Change();
    void Edit1Exit();
    void Edit2Exit();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_menu();
    void probe_board();
    // The guard in front of Exit, Load and Read: holds the command in the
    // quit dialog when it would lose unsaved edits. Returns true when held.
    bool hold_if_unsaved(const QString& caption, std::uint8_t action);
    // The guard in front of ending the program: false when the quit dialog
    // now holds the Exit; true when nothing unsaved can be lost.
    bool exit_guard_passes();
    // The open overlay editor, if any, commits; returns the grid it edits.
    StringGrid* commit_open_editor();
    // An edited byte: into the buffer, and the image is marked unsaved.
    void store_edit(int c, int r, std::uint8_t value);
    bool holds_data(const StringGrid* grid, int c, int r) const;
    // After a commit: the next cell of the page if it holds data, else the
    // first; both grids, the one that was edited last.
    void step_selection(int c, int r, StringGrid* edited);

    TarvelloApp& app_;
    bool close_requested_ = false;
    bool closed_ = false;
};

} // namespace tarvello
