#include "play/create_com_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "platform/gui/message_box.h"
#include "book/joseki_file.h"

namespace {


constexpr const char* kBookFilter = "定跡 (*.hjs)|*.hjs|疾風1定跡 (*.dat)|*.dat||";
constexpr const char* kStyleFilter = "棋風 (*.mdl)|*.mdl||";

// The four preferences: group title, end labels, slider and value label numbers, record field.
struct preference {
    const char* title;
    const char* low;
    const char* high;
    int slider_id;
    int label_id;
    int PlayStyle::*field;
};
constexpr preference kPreferences[4] = {
    {"駒得", "軽視", "重視", 1113, 1141, &PlayStyle::komadoku},
    {"駒の働き", "軽視", "重視", 1114, 1142, &PlayStyle::hataraki},
    {"寄せ", "軽い", "重い", 1115, 1143, &PlayStyle::yose},
    {"入玉", "嫌い", "好き", 1118, 1144, &PlayStyle::nyugyoku},
};

constexpr const char* kBookChoices[] = {"ユーザー定跡", "標準定跡", "ファイル指定"};

// A book opens as a book: read-only, then closed again at once.
bool book_opens(const std::string& path) {
    joseki_file book;
    if (!book.open(path, 0)) return false;
    book.close();
    return true;
}

}  // namespace

QString FileDialogFilter(const std::string& filter) {
    // "a|b|c|d||": names at even places, patterns at odd places; Qt shows the name, which holds the pattern.
    const QStringList parts = qs(filter).split('|');
    QStringList names;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        if (!parts[i].isEmpty()) names << parts[i];
    }
    return names.join(";;");
}

CCreateComDialog::CCreateComDialog(int side_word, std::string ini_path, QWidget* parent)
    : CInitDialog(parent), m_style(side_word), m_ini_path(std::move(ini_path)) {
    LoadSettings();
    choose_file = [this](const std::string& filter, const std::string& extension) {
        QFileDialog dialog(this);
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setNameFilter(FileDialogFilter(filter));
        dialog.setDefaultSuffix(qs(extension));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::string();
        return dialog.selectedFiles().front().toStdString();
    };
    setWindowTitle(qs("棋風設定"));

    auto* book_group = new QGroupBox(qs("定跡"));
    m_book = dialog_item(new QComboBox, 1133);
    m_book_file = dialog_item(new QLineEdit, 1134);
    m_book_browse = dialog_item(new QPushButton(qs("参照(&O)...")), 1135);
    m_book_browse->setAutoDefault(false);
    auto* book_layout = new QGridLayout(book_group);
    book_layout->addWidget(m_book, 0, 0, 1, 2);
    book_layout->addWidget(m_book_file, 1, 0);
    book_layout->addWidget(m_book_browse, 1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(book_group);
    for (int i = 0; i < 4; ++i) {
        const preference& p = kPreferences[i];
        auto* group = new QGroupBox(qs(p.title));
        m_labels[i] = dialog_item(new QLabel, p.label_id);
        m_labels[i]->setMinimumWidth(m_labels[i]->fontMetrics().horizontalAdvance("+50") + 8);
        m_sliders[i] = dialog_item(new QSlider(Qt::Horizontal), p.slider_id);
        m_sliders[i]->setRange(0, 100);
        m_sliders[i]->setMinimumWidth(200);
        auto* row = new QHBoxLayout(group);
        row->addWidget(m_labels[i]);
        row->addWidget(new QLabel(qs(p.low)));
        row->addWidget(m_sliders[i], 1);
        row->addWidget(new QLabel(qs(p.high)));
        layout->addWidget(group);
        connect(m_sliders[i], &QSlider::valueChanged, this, [this] { UpdateValueLabels(); });
    }

    auto* style_group = new QGroupBox(qs("棋風"));
    m_use_style_file = dialog_item(new QCheckBox(qs("棋風ファイルを使用する")), 1154);
    m_style_file = dialog_item(new QLineEdit, 1136);
    m_style_browse = dialog_item(new QPushButton(qs("参照(&R)...")), 1137);
    m_style_browse->setAutoDefault(false);
    auto* style_layout = new QGridLayout(style_group);
    style_layout->addWidget(m_use_style_file, 0, 0, 1, 2);
    style_layout->addWidget(m_style_file, 1, 0);
    style_layout->addWidget(m_style_browse, 1, 1);
    style_group->setVisible(false);  // the model is stored and edited, but no game reads it
    layout->addWidget(style_group);

    auto* defaults = dialog_item(new QPushButton(qs("初期設定に戻す")), 1123);
    defaults->setAutoDefault(false);
    auto* ok = dialog_item(new QPushButton(qs("OK")), 1);
    ok->setDefault(true);
    auto* cancel = dialog_item(new QPushButton(qs("キャンセル")), 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(m_book, &QComboBox::activated, this, [this] { OnBookChoice(); });
    connect(m_book_browse, &QPushButton::clicked, this, [this] { OnBrowseBook(); });
    connect(m_use_style_file, &QCheckBox::clicked, this, [this] { OnStyleFileCheck(); });
    connect(m_style_browse, &QPushButton::clicked, this, [this] { OnBrowseStyleFile(); });
    connect(defaults, &QPushButton::clicked, this, [this] { OnDefaults(); });
    connect(ok, &QPushButton::clicked, this, &CCreateComDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &CCreateComDialog::reject);
}

void CCreateComDialog::OnInitDialog() {
    for (const char* choice : kBookChoices) m_book->addItem(qs(choice));
    m_book->setCurrentIndex(m_style.joseki >= 0 && m_style.joseki <= 2 ? m_style.joseki : PlayStyle::kUserBook);
    OnBookChoice();
    m_book_file->setText(qs(m_style.joseki_filename));
    // The sliders' signals refresh the labels from the sliders, so every value is set before any fires.
    const PlayStyle loaded = m_style;
    for (int i = 0; i < 4; ++i) {
        QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setValue(loaded.*kPreferences[i].field);
    }
    m_use_style_file->setChecked(m_style.use_kifuu_file != 0);
    m_style_file->setText(qs(m_style.kifuu_filename));
    OnStyleFileCheck();
    UpdateValueLabels();
}

void CCreateComDialog::OnBookChoice() {
    m_style.joseki = m_book->currentIndex();
    const bool file = m_style.joseki == PlayStyle::kFileBook;
    m_book_file->setEnabled(file);
    m_book_browse->setEnabled(file);
}

void CCreateComDialog::OnBrowseBook() {
    const std::string path = choose_file(kBookFilter, "hjs");
    if (path.empty()) return;
    m_book_file->setText(qs(path));
    m_style.joseki_filename = path;
    // The engine's book stays the view's: the think thread opens the style's book when it plays. Here the
    // file is only tried, so a damaged one is reported while the user can still choose another.
    if (!book_opens(path))
        message_box("定跡ファイルが読み込めませんでした。\n壊れている可能性があります", "定跡ファイル破損",
                    MB_OK | MB_ICONERROR, hwnd::none);
}

void CCreateComDialog::OnStyleFileCheck() {
    const bool on = m_use_style_file->isChecked();
    m_style_file->setEnabled(on);
    m_style_browse->setEnabled(on);
}

void CCreateComDialog::OnBrowseStyleFile() {
    const std::string path = choose_file(kStyleFilter, "mdl");
    if (!path.empty()) m_style_file->setText(qs(path));
}

void CCreateComDialog::OnDefaults() {
    for (int i = 0; i < 4; ++i) {
        QSignalBlocker block(m_sliders[i]);
        m_sliders[i]->setValue(PlayStyle::kNeutral);
    }
    m_book->setCurrentIndex(PlayStyle::kUserBook);
    OnBookChoice();
    m_use_style_file->setChecked(false);
    OnStyleFileCheck();
    UpdateValueLabels();
}

void CCreateComDialog::UpdateValueLabels() {
    for (int i = 0; i < 4; ++i) {
        const int value = m_sliders[i]->value();
        m_style.*kPreferences[i].field = value;
        m_labels[i]->setText(qs(FormatSignedInt(value - PlayStyle::kNeutral)));
    }
}

void CCreateComDialog::accept() {
    UpdateValueLabels();
    m_style.use_kifuu_file = m_use_style_file->isChecked() ? 1 : 0;
    m_style.kifuu_filename = m_style_file->text().toStdString();
    QDialog::accept();
}
