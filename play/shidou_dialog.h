#pragma once
// CShidouDialog, 「指導対局」: the user's side and strength, the teacher and her opening style, the start from the
// shown position and the evaluation graph, with the teacher's picture. She says her name when the dialog opens
// and when she is chosen. The record is section [shidou], saved only when the game starts.
#include <functional>
#include <random>
#include <string>

#include "play/init_dialog.h"
#include "play/teaching.h"

class PictureFrame;
class QCheckBox;
class QComboBox;
class QPushButton;

class CShidouDialog : public CInitDialog {
public:
    // ini_path: "user.ini"; program_folder (ends with '/') holds the pictures. queue_voice queues a file
    // relative to the program folder (the name voices); it may be empty.
    CShidouDialog(std::string ini_path, std::string program_folder,
                  std::function<void(const std::string&)> queue_voice, QWidget* parent = nullptr);

    ShidouSettings& Settings() { return m_settings; }
    void LoadSettings() { m_settings.LoadSettings(m_ini_path); }
    bool SaveSettings() const { return m_settings.SaveSettings(m_ini_path); }

    // The chosen teacher's greeting, relative to "wav/": one of her four, at random.
    std::string GetGreetingVoice();
    std::string GetTeacherKey() const { return Teacher(m_settings.kishi).key; }
    // Tests: the greetings' random choice from a seed.
    static void SeedGreetings(unsigned seed);
    PictureFrame* Picture() const { return m_picture; }

protected:
    void OnInitDialog() override;
    // "対局開始": the check boxes and the two other lists into the record.
    void accept() override;

private:
    void OnTeacherChanged();
    void OnLevelChanged();
    void OnSideChanged();

    ShidouSettings m_settings;
    std::string m_ini_path;
    std::string m_program_folder;
    std::function<void(const std::string&)> m_queue_voice;
    PictureFrame* m_picture = nullptr;
    QComboBox* m_side = nullptr;
    QComboBox* m_level = nullptr;
    QComboBox* m_senkei = nullptr;
    QComboBox* m_teacher = nullptr;
    QCheckBox* m_from_current = nullptr;
    QCheckBox* m_keisei = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
