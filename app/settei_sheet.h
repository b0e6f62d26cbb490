#pragma once
// The settings sheet "各種設定" and its four pages. The settings themselves are the Qt-free records of
// game/settings.h, owned by the sheet for the life of the view: every part reads them through the sheet. A page
// copies its record into its controls when the sheet opens and back when the sheet is accepted; controls the
// sheet keeps hidden never write, so their stored values survive.
#include "game/settings.h"

#include <QDialog>

#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QTabWidget;

// One page: its controls, named by their numbers (objectName "1047"), and how each meets its field.
class CSetteiPage : public QWidget {
public:
    // Sets every control from its field.
    virtual void OnInitDialog();
    // Writes every shown control back to its field.
    void OnOK();

protected:
    // A check box of the page's layout: checked when the field is non-zero. Writing keeps a non-zero field
    // that is still checked as it was, so a hand-edited 2 is not turned into 1 by a sheet that did not touch it.
    QCheckBox* AddCheck(int id, const char* text, std::function<int()> get, std::function<void(int)> set);
    // A drop-down list whose index is the field. A field that names no entry shows no selection and is kept.
    QComboBox* AddCombo(int id, std::function<int()> get, std::function<void(int)> set);
    // Any control that meets a field in its own way.
    void Bind(QWidget* control, std::function<void()> load, std::function<void()> store);

private:
    struct binding {
        QWidget* control;
        std::function<void()> load;
        std::function<void()> store;
    };
    std::vector<binding> m_bindings;
};

// "思考": the engine settings.
class CComputerPropertyPage final : public CSetteiPage {
public:
    CComputerPropertyPage(ComputerSettings& settings, int processors);
    void OnInitDialog() override;
    ComputerSettings& Settings() { return m_settings; }
    // Button 1075 asks before it empties the learning store through this; true when the store was emptied.
    void SetLearningClearer(std::function<bool()> clear) { m_clear_learning = std::move(clear); }

private:
    void OnClearLearning();

    ComputerSettings& m_settings;
    int m_processors;
    QComboBox* m_hint;
    QComboBox* m_time;
    QComboBox* m_threads;
    QComboBox* m_mate_time;
    std::function<bool()> m_clear_learning;
};

// "サウンド": sounds, voices, and the picture of the chosen read-aloud voice.
class CSoundPropertyPage final : public CSetteiPage {
public:
    explicit CSoundPropertyPage(SoundSettings& settings);
    void OnInitDialog() override;
    SoundSettings& Settings() { return m_settings; }

private:
    // Shows only the picture of the voice entry (1108 for the first, 1109 for the second).
    void ShowVoicePicture(int entry);

    SoundSettings& m_settings;
    QComboBox* m_voice;
    std::vector<QLabel*> m_pictures; // 1100 ... 1109
};

// "画面": pieces, board, size and the record font.
class CGraphicPropertyPage final : public CSetteiPage {
public:
    explicit CGraphicPropertyPage(GraphicSettings& settings);
    void OnInitDialog() override;
    GraphicSettings& Settings() { return m_settings; }

private:
    GraphicSettings& m_settings;
    QComboBox* m_font;
};

// "棋譜": replay speed and the record switches.
class CSaigenPropertyPage final : public CSetteiPage {
public:
    explicit CSaigenPropertyPage(SaigenSettings& settings);
    SaigenSettings& Settings() { return m_settings; }

private:
    SaigenSettings& m_settings;
};

class CSetteiPropertySheet final : public QDialog {
public:
    // Builds the pages with their defaults, loads them from "user.ini" and adds them in the order 思考, サウンド,
    // 画面, 棋譜. No Apply button: OK and Cancel only. The processor count bounds the thread count setting.
    // `parent`: the window the sheet opens over.
    explicit CSetteiPropertySheet(int processors = ProcessorCount(), QWidget* parent = nullptr);

    SetteiSettings& Settings() { return m_settings; }
    const SetteiSettings& Settings() const { return m_settings; }
    CComputerPropertyPage& ComputerPage() { return *m_computer; }

    // Every page's load or save on "user.ini". The save returns false when some page could not be written.
    void LoadSettings();
    bool SaveSettings() const;

    QTabWidget* Tabs() const { return m_tabs; }

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    int m_processors; // what the thread count is checked against
    SetteiSettings m_settings;
    QTabWidget* m_tabs;
    CComputerPropertyPage* m_computer;
    std::vector<CSetteiPage*> m_pages;
};

// The picture of a read-aloud voice (0 or 1) on the sound page, drawn by the program.
QPixmap DrawVoicePicture(int voice);
