#include "play/trophy_dialog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "play/picture_frame.h"
#include "play/trophies.h"

namespace {

// The frame: 201 x 186 dialog units of an 8-point dialog font.
constexpr QSize kFrameSize(302, 302);

}  // namespace

CTrophyDialog::CTrophyDialog(int level, std::string award_text, std::string program_folder, QWidget* parent)
    : CInitDialog(parent), m_level(ClampTrophyLevel(level)), m_text(std::move(award_text)),
      m_program_folder(std::move(program_folder)) {
    setWindowTitle(qs("表彰"));
    m_picture = dialog_item(new PictureFrame(kFrameSize, PictureFrame::placement::top_left_scaled), 1262);
    m_award = dialog_item(new QLabel, 1263);
    m_list = dialog_item(new QComboBox, 1231);
    m_list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The names up to the level earned, in ladder order; the last is selected when the dialog opens.
    for (int n = 1; n <= m_level; ++n) m_list->addItem(qs(kTrophyNames[n - 1]));
    m_ok = dialog_item(new QPushButton(qs("OK")), 1);
    m_ok->setDefault(true);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_list);
    bottom->addStretch(1);
    bottom->addWidget(m_ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 0, Qt::AlignHCenter);
    layout->addWidget(m_award);
    layout->addLayout(bottom);
    connect(m_ok, &QPushButton::clicked, this, &CTrophyDialog::accept);
    connect(m_list, &QComboBox::currentIndexChanged, this, [this] { ShowSelected(); });
}

void CTrophyDialog::OnInitDialog() {
    m_award->setText(qs(m_text));
    {
        const QSignalBlocker quiet(m_list);
        m_list->setCurrentIndex(m_level - 1);
    }
    ShowSelected();
}

void CTrophyDialog::ShowSelected() {
    const int n = m_list->currentIndex() + 1;
    m_picture->SetPicture(TrophyPicturePath(m_program_folder, n));
    const QImage& picture = m_picture->Picture();
    const trophy_size size = TrophyDrawSize(picture.width(), picture.height(), logicalDpiX(), logicalDpiY());
    m_picture->SetDrawSize(QSize(size.width, size.height));
}
