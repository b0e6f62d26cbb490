/*
 * Lets the user set up a teaching game and collects the choices in m_settings. The constructor
 * builds the controls, OnInitDialog fills them from the settings, and the handlers and accept()
 * write them back. Teacher, level and side are stored as soon as they are picked; the opening and
 * the two check boxes are read only on acceptance. Picking a teacher also changes the picture and
 * queues the spoken name.
 */
#include "play/shidou_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/program_rng.h"
#include "play/game_dialog_parts.h"
#include "play/picture_frame.h"
#include "play/play_settings.h"

namespace {

constexpr QSize kPictureSize(240, 300);

QComboBox* drop_list(int id) { return DropList(id); }

}  // namespace

CShidouDialog::CShidouDialog(std::string ini_path, std::string program_folder,
                             std::function<void(const std::string&)> queue_voice, QWidget* parent)
    : CInitDialog(parent), m_ini_path(std::move(ini_path)), m_program_folder(std::move(program_folder)),
      m_queue_voice(std::move(queue_voice)) {
    setWindowTitle(qs("指導対局"));
    m_picture = dialog_item(new PictureFrame(kPictureSize, PictureFrame::placement::centred), 1282);
    m_side = drop_list(1093);
    m_level = drop_list(1095);
    m_senkei = drop_list(1097);
    m_teacher = drop_list(1231);
    m_from_current = dialog_item(new QCheckBox(qs("現在の局面から対局を始める")), 1137);
    m_keisei = dialog_item(new QCheckBox(qs("形勢の推移を表示する")), 1138);
    const start_buttons buttons = start_buttons::Make(this);
    m_ok = buttons.ok;
    m_cancel = buttons.cancel;

    auto* form = new QFormLayout;
    form->addRow(qs("棋士"), m_teacher);
    form->addRow(qs("あなたの手番"), m_side);
    form->addRow(qs("あなたの棋力"), m_level);
    form->addRow(qs("上手の戦型"), m_senkei);
    auto* right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(m_from_current);
    right->addWidget(m_keisei);
    right->addStretch(1);
    right->addLayout(buttons.row);
    // Setting the layout on the dialog hands it the nested layouts and their widgets, which were
    // created without a parent.
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_picture, 0, Qt::AlignTop);
    layout->addLayout(right);

    // activated fires only when the user picks an entry. currentIndexChanged would also fire while
    // OnInitDialog fills the boxes and overwrite the settings with 0.
    connect(m_teacher, &QComboBox::activated, this, [this] { OnTeacherChanged(); });
    connect(m_level, &QComboBox::activated, this, [this] { OnLevelChanged(); });
    connect(m_side, &QComboBox::activated, this, [this] { OnSideChanged(); });
}

// The generator is shared, so seeding affects other draws from it as well as the greeting.
void CShidouDialog::SeedGreetings(unsigned seed) { seed_program_rng(seed); }

// Picks one of four greetings, 0 to 3 inclusive, of the teacher selected at the time of the call.
std::string CShidouDialog::GetGreetingVoice() {
    return TeacherGreetingVoice(m_settings.kishi, std::uniform_int_distribution<unsigned>(0, 3)(program_rng()));
}

// Each box is filled before its index is set, since an index cannot be selected in an empty box.
// The stored values are list positions, so the order of entries must match their meaning
// elsewhere.
void CShidouDialog::OnInitDialog() {
    const ShidouSettings& s = m_settings;
    m_side->addItem(qs("先手"));
    m_side->addItem(qs("後手"));
    m_side->setCurrentIndex(s.teban);
    for (const char* strength : kTeachingStrengths) m_level->addItem(qs(strength));
    m_level->setCurrentIndex(s.level);
    for (const char* opening : kOpeningStyleNames) m_senkei->addItem(qs(opening));
    m_senkei->setCurrentIndex(s.senkei);
    for (int i = 0; i < static_cast<int>(kTeachers.size()); ++i) m_teacher->addItem(qs(TeacherListText(i)));
    m_teacher->setCurrentIndex(s.kishi);
    m_from_current->setChecked(s.from_current == 1);
    m_keisei->setChecked(s.keisei == 1);
    // Setting the index above does not trigger OnTeacherChanged, so the first picture and name are
    // issued here.
    m_picture->SetPicture(TeacherPicturePath(m_program_folder, s.kishi));
    if (m_queue_voice) m_queue_voice(TeacherNameVoice(s.kishi));
}

// Picking the same teacher again also arrives here and queues the name once more.
void CShidouDialog::OnTeacherChanged() {
    m_settings.kishi = m_teacher->currentIndex();
    if (m_queue_voice) m_queue_voice(TeacherNameVoice(m_settings.kishi));
    m_picture->SetPicture(TeacherPicturePath(m_program_folder, m_settings.kishi));
}

// accept() does not read this box again, so the value stored here is the one that counts.
void CShidouDialog::OnLevelChanged() { m_settings.level = m_level->currentIndex(); }

void CShidouDialog::OnSideChanged() { m_settings.teban = m_side->currentIndex(); }

// The controls are copied before QDialog::accept() closes the dialog, so the settings are complete
// when the caller sees the result.
void CShidouDialog::accept() {
    m_settings.from_current = m_from_current->isChecked() ? 1 : 0;
    m_settings.keisei = m_keisei->isChecked() ? 1 : 0;
    m_settings.senkei = m_senkei->currentIndex();
    m_settings.kishi = m_teacher->currentIndex();
    QDialog::accept();
}
