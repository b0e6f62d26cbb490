/*
 * Builds the settings dialog, whose pages tie each control to a field of a settings record by a
 * load and a store function. The sheet reads the records from the user's ini file when it is
 * constructed, showEvent copies them into the controls, and accept copies the controls back.
 * Cancel therefore leaves the records alone, and the file changes when SaveSettings is called.
 * Pages that fill lists at show time must do so before the base OnInitDialog, which selects the
 * stored entries. The last part paints the voice pictures of the sound page.
 */
#include "app/settei_sheet.h"

#include "game/levels.h"
#include "game/user_ini.h"
#include "platform/gui/message_box.h"
#include "platform/text_encoding.h"
#include "learn/learn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QValidator>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {

QString qs(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The number becomes the object name, by which ShowVoicePicture finds its label again with
// findChild.
template <class Widget>
Widget* named(int id, Widget* widget) {
    widget->setObjectName(QString::number(id));
    return widget;
}

// Fills a list with its entries and puts it in the form under its label.
template <std::size_t N>
QComboBox* add_list(QFormLayout* form, const char* label, QComboBox* combo,
                    const std::array<std::string_view, N>& names) {
    // The position of a name in the array is the value stored for it, so reordering the names
    // changes the meaning of saved settings.
    for (std::string_view name : names)
        combo->addItem(qs(name));
    form->addRow(QString::fromUtf8(label), combo);
    return combo;
}

// Lets through only text that "user.ini" can hold (CP932): one character it cannot hold would make the whole
// engine section unwritable.
class cp932_validator final : public QValidator {
public:
    using QValidator::QValidator;
    // Relies on the conversion writing '?' for a character CP932 lacks. "a?" has one '?' before
    // and after and passes; an emoji has none before and one after, so it is refused. Counting
    // bytes is enough, since 0x3F is never part of a multi-byte character in either encoding.
    State validate(QString& input, int&) const override {
        const std::string text = input.toStdString();
        const std::string bytes = utf8_to_cp932(text);
        return std::count(bytes.begin(), bytes.end(), '?') == std::count(text.begin(), text.end(), '?') ? Acceptable
                                                                                                      : Invalid;
    }
};

// The full-width digits of the thread counts.
constexpr std::array<std::string_view, 9> kWideDigits = {"０", "１", "２", "３", "４", "５", "６", "７", "８"};

// Ids of the sound page's pictures: seven character pictures, then the two voices.
constexpr int kCharacterPictures[] = {1100, 1101, 1102, 1103, 1104, 1105, 1106};
// Indexed by the voice setting, 0 or 1.
constexpr int kVoicePictures[] = {1108, 1109};

} // namespace

// ---- pages --------------------------------------------------------------------------------------------------

void CSetteiPage::OnInitDialog() {
    for (binding& b : m_bindings)
        b.load();
}

// isHidden() is true for a control that was itself hidden, not for one that merely sits on a tab
// that is not in front. Testing isVisible() instead would lose the changes made on the other tabs.
void CSetteiPage::OnOK() {
    for (binding& b : m_bindings)
        if (!b.control->isHidden())
            b.store();
}

// Bindings run in the order they were added, and they keep the bare control pointer, so a bound
// control must live as long as its page.
void CSetteiPage::Bind(QWidget* control, std::function<void()> load, std::function<void()> store) {
    m_bindings.push_back({control, std::move(load), std::move(store)});
}

QCheckBox* CSetteiPage::AddCheck(int id, const char* text, std::function<int()> get, std::function<void(int)> set) {
    auto* box = named(id, new QCheckBox(QString::fromUtf8(text), this));
    Bind(
        box, [box, get] { box->setChecked(get() != 0); },
        [box, get, set] {
            // Writes when the tick has changed, so a stored value such as 2 survives if the box
            // stays ticked instead of being flattened to 1.
            if (box->isChecked() != (get() != 0))
                set(box->isChecked() ? 1 : 0);
        });
    return box;
}

// The list comes back empty; the caller has to add the entries before load runs.
QComboBox* CSetteiPage::AddCombo(int id, std::function<int()> get, std::function<void(int)> set) {
    auto* combo = named(id, new QComboBox(this));
    // A value outside the list selects nothing: a stored 9 in a list of four gives index -1, and
    // store then leaves the 9 as it is.
    Bind(
        combo, [combo, get] { combo->setCurrentIndex(get() >= 0 && get() < combo->count() ? get() : -1); },
        [combo, set] {
            if (combo->currentIndex() >= 0)
                set(combo->currentIndex());
        });
    return combo;
}

// Field access for the engine page's atomics and the other pages' plain integers.
#define FIELD(record, name) [&s = record] { return static_cast<int>(s.name); }, [&s = record](int v) { s.name = v; }

// The bindings hold references into `settings`, so the record must outlive the page. At least one
// processor is assumed, so the thread list offers one thread even for a count of 0.
CComputerPropertyPage::CComputerPropertyPage(ComputerSettings& settings, int processors)
    : m_settings(settings), m_processors(std::max(1, processors)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AddCheck(1047, "人間の手番の時間を利用する", FIELD(settings, yosouyomi)));

    auto* learn_row = new QHBoxLayout;
    learn_row->addWidget(AddCheck(1072, "学習機能を使用する", FIELD(settings, learn)));
    auto* clear = named(1075, new QPushButton(QStringLiteral("学習内容をクリア"), this));
    connect(clear, &QPushButton::clicked, this, [this] { OnClearLearning(); });
    learn_row->addStretch();
    learn_row->addWidget(clear);
    layout->addLayout(learn_row);

    auto* form = new QFormLayout;
    // This list and the three below are filled in OnInitDialog; here they get their binding and
    // their place in the form.
    m_hint = AddCombo(1074, FIELD(settings, hint));
    form->addRow(QStringLiteral("次の一手の棋力"), m_hint);
    m_time = AddCombo(1079, FIELD(settings, max_search_time));
    form->addRow(QStringLiteral("思考時間の上限"), m_time);
    m_threads = AddCombo(1078, FIELD(settings, search_parallel_num));
    form->addRow(QStringLiteral("探索並列度"), m_threads);
    m_mate_time = AddCombo(1080, FIELD(settings, mate_time));
    form->addRow(QStringLiteral("詰みチェックの時間上限"), m_mate_time);
    layout->addLayout(form);

    auto* joseki_row = new QHBoxLayout;
    joseki_row->addWidget(new QLabel(QStringLiteral("定跡使用の打ち切り手数（疾風同士の対局時）"), this));
    auto* joseki = named(1252, new QLineEdit(this));
    joseki->setMaxLength(3);
    joseki->setValidator(new cp932_validator(joseki));
    joseki->setFixedWidth(joseki->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
    // Only typing changes the stored text: a longer hand-edited value, cut to three characters by the box,
    // stays as stored when the box is left alone.
    Bind(
        joseki, [joseki, &settings] { joseki->setText(qs(settings.joseki_max())); },
        [joseki, &settings] {
            // setText() clears the modified flag, so each load starts the box as untouched.
            if (joseki->isModified())
                settings.set_joseki_max(joseki->text().toStdString());
        });
    joseki_row->addWidget(joseki);
    joseki_row->addWidget(new QLabel(QStringLiteral("手"), this));
    joseki_row->addStretch();
    layout->addLayout(joseki_row);
    layout->addStretch();
}

// Clearing first keeps a second showing from doubling the entries. The base call has to come last,
// because it selects by index and would find empty lists.
void CComputerPropertyPage::OnInitDialog() {
    m_hint->clear();
    // The setting holds the index, not the level: index 0 is level 2 and index 34 is level 36.
    for (int level = 2; level <= 36; ++level)
        m_hint->addItem(qs(LevelName(level)));
    m_time->clear();
    m_mate_time->clear();
    // Both time limits share these entries and store the index: 0 for 30 seconds up to 3 for no
    // limit.
    for (const char* entry : {"30秒", "60秒", "180秒", "無制限"}) {
        m_time->addItem(QString::fromUtf8(entry));
        m_mate_time->addItem(QString::fromUtf8(entry));
    }
    m_threads->clear();
    m_threads->addItem(QStringLiteral("自動検出"));
    // After the automatic entry at index 0, index n means n threads. Four processors give entries
    // up to 4, and sixteen stop at 8, the last digit in kWideDigits.
    for (int n = 1; n <= std::min(m_processors, 8); ++n)
        m_threads->addItem(qs(kWideDigits[static_cast<std::size_t>(n)]));
    CSetteiPage::OnInitDialog();
}

// Acts at once and is not part of the load and store cycle, so cancelling the sheet afterwards
// does not bring the learned data back. Any answer but yes leaves it alone.
void CComputerPropertyPage::OnClearLearning() {
    if (message_box("今までの学習内容を消去します\nよろしいですか？", "選択", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (m_clear_learning) {
        m_clear_learning();
    } else {
        // No engine holds a store yet: emptying the files is all there is to do.
        learn store;
        store.delete_files();
    }
    message_box("学習内容を消去しました");
}

CSoundPropertyPage::CSoundPropertyPage(SoundSettings& settings) : m_settings(settings) {
    auto* layout = new QVBoxLayout(this);
    auto* sounds = new QGroupBox(QStringLiteral("効果音"), this);
    auto* sounds_layout = new QHBoxLayout(sounds);
    sounds_layout->addWidget(AddCheck(1051, "駒音", FIELD(settings, komaoto)));
    sounds_layout->addWidget(AddCheck(1055, "挨拶", FIELD(settings, aisatsu)));
    sounds_layout->addWidget(AddCheck(1048, "秒読み", FIELD(settings, byoyomi)));
    sounds_layout->addStretch();
    layout->addWidget(sounds);

    auto* reading = new QGroupBox(QStringLiteral("棋譜の読み上げ"), this);
    auto* reading_layout = new QHBoxLayout(reading);
    reading_layout->addWidget(AddCheck(1050, "対局時", FIELD(settings, yomiage1)));
    reading_layout->addWidget(AddCheck(1054, "再現時", FIELD(settings, yomiage2)));
    reading_layout->addStretch();
    layout->addWidget(reading);

    auto* voices = new QHBoxLayout;
    auto* form = new QFormLayout;
    // Kept as a member because the choice also decides which picture is shown.
    m_voice = add_list(form, "読み上げ", AddCombo(1089, FIELD(settings, voice)), SoundSettings::kVoiceNames);
    add_list(form, "秒読みの声", AddCombo(1090, FIELD(settings, voice_byou)), SoundSettings::kVoiceNames);
    voices->addLayout(form);
    voices->addStretch();
    for (int id : kCharacterPictures) {
        auto* picture = named(id, new QLabel(this));
        picture->hide();
        m_pictures.push_back(picture);
    }
    for (int voice = 0; voice < 2; ++voice) {
        auto* picture = named(kVoicePictures[voice], new QLabel(this));
        picture->setPixmap(DrawVoicePicture(voice));
        picture->hide();
        voices->addWidget(picture);
        m_pictures.push_back(picture);
    }
    layout->addLayout(voices);
    layout->addStretch();
    // Connected after the combo is filled and the pictures exist. Adding the first entry to an
    // empty combo already changes its index, and the slot would then look for a label that has not
    // been made.
    connect(m_voice, &QComboBox::currentIndexChanged, this, [this](int entry) { ShowVoicePicture(entry); });
}

// The explicit call is needed because loading a value equal to the current index emits no signal,
// for instance voice 0 in a list that already stands at 0.
void CSoundPropertyPage::OnInitDialog() {
    CSetteiPage::OnInitDialog();
    ShowVoicePicture(m_voice->currentIndex());
}

// Hides everything first, so at most one picture is visible. An entry other than 0 or 1, including
// -1 for no selection, shows none.
void CSoundPropertyPage::ShowVoicePicture(int entry) {
    for (QLabel* picture : m_pictures)
        picture->hide();
    for (int voice = 0; voice < 2; ++voice)
        if (entry == voice)
            findChild<QLabel*>(QString::number(kVoicePictures[voice]))->show();
}

// Control numbers are unique within a page but not across the sheet: 1054 is a check box on the
// sound page and a list here. A lookup by object name has to start from the page.
CGraphicPropertyPage::CGraphicPropertyPage(GraphicSettings& settings) : m_settings(settings) {
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    add_list(form, "駒の種類", AddCombo(1067, FIELD(settings, moji)), GraphicSettings::kMojiNames);
    add_list(form, "成駒の色", AddCombo(1073, FIELD(settings, narigoma)), GraphicSettings::kNarigomaNames);
    add_list(form, "盤のサイズ", AddCombo(1052, FIELD(settings, size)), GraphicSettings::kSizeNames);
    add_list(form, "背景", AddCombo(1057, FIELD(settings, bg)), GraphicSettings::kBgNames);
    // The setting is an index into kFontPointSizes, not a size in points.
    m_font = AddCombo(1054, FIELD(settings, kfontsize));
    form->addRow(QStringLiteral("棋譜フォントサイズ"), m_font);
    layout->addLayout(form);
    layout->addWidget(AddCheck(1071, "段・筋を表示する", FIELD(settings, dansuji)));
    layout->addWidget(AddCheck(1081, "駒のアニメーションを行う", FIELD(settings, animation)));
    layout->addWidget(AddCheck(1082, "顔を表示する（特定の棋士の棋風使用時のみ）", FIELD(settings, kao)));
    layout->addWidget(AddCheck(1158, "駒に影をつける", FIELD(settings, komakage)));
    layout->addWidget(AddCheck(1159, "講座の手を矢印で示す", FIELD(settings, kouzaarrow)));
    layout->addStretch();
}

// The sizes are added before the base call, which needs them to select the stored entry.
void CGraphicPropertyPage::OnInitDialog() {
    m_font->clear();
    for (int points : GraphicSettings::kFontPointSizes)
        m_font->addItem(QString::number(points));
    CSetteiPage::OnInitDialog();
}

CSaigenPropertyPage::CSaigenPropertyPage(SaigenSettings& settings) : m_settings(settings) {
    auto* layout = new QVBoxLayout(this);
    auto* speed_box = new QGroupBox(QStringLiteral("棋譜再生の速度"), this);
    auto* speed_row = new QHBoxLayout(speed_box);
    auto* speed = named(1083, new QSlider(Qt::Horizontal, this));
    speed->setRange(0, SaigenSettings::kSpeedMax);
    speed->setTickPosition(QSlider::TicksBelow);
    speed->setTickInterval(10);
    // The slider has no helper of its own, so it is bound directly. setValue() clamps to the
    // range, so an out-of-range stored speed is replaced by the nearest limit when the sheet is
    // accepted. Larger values lie towards the slow end.
    Bind(
        speed, [speed, &settings] { speed->setValue(settings.speed); },
        [speed, &settings] { settings.speed = speed->value(); });
    speed_row->addWidget(new QLabel(QStringLiteral("速い"), this));
    speed_row->addWidget(speed, 1);
    speed_row->addWidget(new QLabel(QStringLiteral("遅い"), this));
    layout->addWidget(speed_box);
    layout->addWidget(AddCheck(1098, "途中対局時に分岐棋譜を作る", FIELD(settings, bunki)));
    // Stored only: the program registers no file types, and the dojo reads its skip switch itself.
    AddCheck(1099, "拡張子がcsaのファイルと関連付ける", FIELD(settings, regcsa))->hide();
    layout->addWidget(AddCheck(1157, "対局終了時に敗着を指摘する", FIELD(settings, haichaku)));
    // A hidden control is still loaded, but OnOK passes over it, so the record keeps the value it
    // was read with.
    AddCheck(1159, "道場開始時の手順再生をスキップする", FIELD(settings, replayskip))->hide();
    layout->addStretch();
}

#undef FIELD

// ---- the sheet ----------------------------------------------------------------------------------------------

CSetteiPropertySheet::CSetteiPropertySheet(int processors, QWidget* parent) : QDialog(parent), m_processors(processors) {
    setWindowTitle(QStringLiteral("各種設定"));
    // The pages get references to the parts of m_settings, so a later LoadSettings fills the same
    // records without rebinding.
    m_computer = new CComputerPropertyPage(m_settings.computer, processors);
    auto* sound = new CSoundPropertyPage(m_settings.sound);
    auto* graphic = new CGraphicPropertyPage(m_settings.graphic);
    auto* saigen = new CSaigenPropertyPage(m_settings.saigen);
    // The order in which the pages are loaded and stored.
    m_pages = {m_computer, sound, graphic, saigen};
    LoadSettings();

    // The pages were created without a parent; adding them as tabs hands their ownership to the
    // tab widget.
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(m_computer, QStringLiteral("思考"));
    m_tabs->addTab(sound, QStringLiteral("サウンド"));
    m_tabs->addTab(graphic, QStringLiteral("画面"));
    m_tabs->addTab(saigen, QStringLiteral("棋譜"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept is virtual, so this connection reaches the override below, which stores the pages
    // first.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addWidget(buttons);
}

void CSetteiPropertySheet::LoadSettings() { m_settings.LoadSettings(UserIniPath(), m_processors); }

// accept() changes the records in memory and does not call this; whoever shows the sheet saves
// after it is accepted, and learns from the result whether the write worked.
bool CSetteiPropertySheet::SaveSettings() const { return m_settings.SaveSettings(UserIniPath()); }

// The controls are refilled from m_settings on each show, so edits left behind by a cancelled
// showing disappear.
void CSetteiPropertySheet::showEvent(QShowEvent* event) {
    for (CSetteiPage* page : m_pages)
        page->OnInitDialog();
    m_tabs->setCurrentIndex(0);
    QDialog::showEvent(event);
}

// The pages store before the base call closes the dialog, so the records are up to date when its
// result is delivered.
void CSetteiPropertySheet::accept() {
    for (CSetteiPage* page : m_pages)
        page->OnOK();
    QDialog::accept();
}

// ---- the voice pictures -------------------------------------------------------------------------------------

QPixmap DrawVoicePicture(int voice) {
    // Two announcers told apart by the flower each is named after: white lily of the valley on green, and
    // hydrangea in blue and violet.
    const bool ajisai = voice == 1;
    // Any voice other than 1 gets the first colour set, so no value leaves the picture without
    // colours.
    const QColor ground = ajisai ? QColor(0xdc, 0xe4, 0xf6) : QColor(0xe2, 0xf0, 0xdc);
    const QColor kimono = ajisai ? QColor(0x5a, 0x62, 0xb8) : QColor(0x3f, 0x8a, 0x5a);
    const QColor accent = ajisai ? QColor(0x9c, 0x6c, 0xc8) : QColor(0xfa, 0xfa, 0xf2);

    // The coordinates below are absolute pixels for this size; a different size means redrawing
    // the figure or scaling the painter.
    QPixmap pixmap(88, 104);
    pixmap.fill(ground);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    p.setBrush(Qt::NoBrush);
    // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height,
    // hence the -1 that keeps the right and bottom edges inside the pixmap.
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));

    // Shoulders and kimono with a white collar.
    QPainterPath body;
    body.moveTo(10, 104);
    body.cubicTo(12, 78, 26, 70, 44, 70);
    body.cubicTo(62, 70, 76, 78, 78, 104);
    body.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kimono);
    p.drawPath(body);
    p.setBrush(QColor(0xf8, 0xf8, 0xf8));
    p.drawPolygon(QPolygonF({QPointF(36, 71), QPointF(44, 90), QPointF(52, 71), QPointF(48, 71), QPointF(44, 82),
                             QPointF(40, 71)}));

    // Hair behind the face, the face, then the fringe.
    p.setBrush(QColor(0x2a, 0x1e, 0x1a));
    // Later shapes cover earlier ones: the face is narrower than this ellipse, so hair stays
    // visible around it, and the fringe then overlaps the forehead.
    p.drawEllipse(QRectF(22, 14, 44, 58));
    p.setBrush(QColor(0xf6, 0xdc, 0xc4));
    p.drawEllipse(QRectF(29, 26, 30, 38));
    p.setBrush(QColor(0x2a, 0x1e, 0x1a));
    QPainterPath fringe;
    fringe.moveTo(27, 42);
    fringe.cubicTo(26, 20, 62, 20, 61, 42);
    fringe.cubicTo(54, 32, 40, 30, 27, 42);
    p.drawPath(fringe);

    // Eyes and a smile.
    p.drawEllipse(QRectF(36, 44, 4, 3));
    p.drawEllipse(QRectF(48, 44, 4, 3));
    p.setPen(QPen(QColor(0xc0, 0x50, 0x50), 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. From 200
    // degrees over 140 the arc ends at 340, which is the lower part of the ellipse and so curves
    // as a smile.
    p.drawArc(QRectF(40, 52, 8, 5), 200 * 16, 140 * 16);

    // The flower ornament in the hair.
    p.setPen(QPen(kimono.darker(130), 0.8));
    p.setBrush(accent);
    if (ajisai) {
        // The circles have a radius of 3.2 and centres a few pixels apart, so they overlap into
        // one cluster.
        for (const QPointF& c : {QPointF(60, 22), QPointF(65, 27), QPointF(58, 29), QPointF(64, 19), QPointF(68, 23)})
            p.drawEllipse(c, 3.2, 3.2);
    } else {
        // The stem needs a thicker green pen; the pen is changed again before the bells, which
        // keep the accent brush set above.
        p.setPen(QPen(QColor(0x3f, 0x8a, 0x5a), 1.2));
        p.drawLine(QPointF(58, 16), QPointF(68, 32));
        p.setPen(QPen(QColor(0x90, 0x90, 0x80), 0.8));
        for (const QPointF& c : {QPointF(61, 21), QPointF(64, 26), QPointF(67, 31)})
            p.drawEllipse(c, 2.8, 2.4);
    }
    return pixmap;
}
