// The edit commands as the main window carries them out: Cut hands its clip
// to the clipboard manager and the history, Undo's label names the action,
// Undo puts the bytes back, Paste takes the manager's clip, and the
// refusals of the core come up with their texts.
#include <QApplication>
#include <QCoreApplication>
#include <QMenu>
#include <QPushButton>
#include <QMessageBox>
#include <QSettings>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/edit/clip_store.h"
#include "core/model/sample_block.h"
#include "gui/app/command_runner.h"
#include "gui/app/main_frame.h"
#include "gui/base/progress_popup.h"
#include "gui/base/resource_ids.h"
#include "gui/app/wavedesk_app.h"
#include "gui/document/wavedesk_doc.h"
#include "gui/panes/clipboard_dlg.h"
#include "gui/panes/child_frame.h"
#include "modal_dialog.h"
#include "test_app.h"
#include "test_support.h"

namespace {

constexpr CommandId kUndo = CommandId::kUndo;
constexpr CommandId kCut = CommandId::kCut;
constexpr CommandId kPaste = CommandId::kPaste;
constexpr CommandId kAddBlankLayer = CommandId::kAddBlankLayer;

class EditCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    gui_test::UseProfile(m_profile.path());
    m_app = gui_test::StartApp();
    ASSERT_NE(frame(), nullptr);
    ASSERT_TRUE(frame()->ExecuteCommand(CommandId::kFileNew));
    ASSERT_NE(document(), nullptr);
  }
  CMainFrame* frame() { return m_app->mainFrame(); }
  CWavedeskDoc* document() {
    CChildFrame* child = frame()->activeChild();
    return child != nullptr ? child->document() : nullptr;
  }
  // Opens and closes the Edit menu, as a user would before reading it.
  QString UndoText() {
    for (QMenu* menu : frame()->findChildren<QMenu*>()) {
      if (menu->title() == QStringLiteral("&Edit")) {
        emit menu->aboutToShow();
        const QString text = frame()->action(kUndo)->text();
        const bool enabled = frame()->action(kUndo)->isEnabled();
        emit menu->aboutToHide();
        return enabled ? text : QString();
      }
    }
    return QStringLiteral("no Edit menu");
  }

  test_support::TemporaryFolder m_profile;
  std::unique_ptr<CWavedeskApp> m_app;
};

TEST_F(EditCommandsTest, CutGoesToTheClipboardManagerAndUndoPutsItBack) {
  // Given a blank document with a selection of 400 bytes holding a pattern
  CSound& sound = document()->sound();
  CSoundLayer& layer = *sound.layers[0];
  for (uint64_t i = 0; i < layer.length(); ++i) layer.data()[i] = static_cast<uint8_t>(i * 7);
  layer.MarkDataChanged();
  const std::string before(reinterpret_cast<const char*>(layer.data()), layer.length());
  sound.selectionStart = 800;
  sound.selectionEnd = 1200;
  EXPECT_TRUE(UndoText().isEmpty());
  // When the user cuts
  ASSERT_TRUE(frame()->ExecuteCommand(kCut));
  // Then the layer is 400 bytes shorter, the manager holds the clip, and
  // Undo names the cut
  EXPECT_EQ(layer.length(), before.size() - 400);
  ASSERT_EQ(frame()->clipboardDlg()->store().size(), 1u);
  EXPECT_EQ(frame()->clipboardDlg()->store().rows()[0].byteCount, 400u);
  EXPECT_EQ(UndoText(), QStringLiteral("&Undo - Cut\tCtrl+Z"));
  EXPECT_TRUE(document()->IsModified());
  // When the user undoes it, the bytes are back
  ASSERT_TRUE(frame()->ExecuteCommand(kUndo));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(layer.data()), layer.length()), before);
  // And Paste at the start puts the clip in front
  sound.selectionStart = sound.selectionEnd = 0;
  ASSERT_TRUE(frame()->ExecuteCommand(kPaste));
  EXPECT_EQ(layer.length(), before.size() + 400);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(layer.data()), 400), before.substr(800, 400));
}

TEST_F(EditCommandsTest, TheManagersPasteButtonPastesItsSelectedClip) {
  CSound& sound = document()->sound();
  const uint64_t length = sound.layers[0]->length();
  const std::vector<uint8_t> clip(40, 9);
  ASSERT_TRUE(frame()->clipboardDlg()->AddCopiedClip(clip.data(), clip.size()));
  sound.selectionStart = sound.selectionEnd = 0;
  frame()->clipboardDlg()->findChild<QPushButton*>(ControlName(IDC_CLIP_PASTE))->click();
  EXPECT_EQ(sound.layers[0]->length(), length + 40);
  EXPECT_EQ(sound.layers[0]->data()[0], 9);
}

// The long route on a sound of 256 MiB, made long for the runner by
// lowering its bound: Cut under the progress window, and Cut cancelled.
class LongEditTest : public EditCommandsTest {
 protected:
  void SetUp() override {
    EditCommandsTest::SetUp();
    CSoundLayer& layer = *document()->sound().layers[0];
    constexpr uint64_t kBytes = uint64_t{256} << 20;
    SampleData block = AllocateSamples(kBytes);
    ASSERT_NE(block, nullptr);
    for (uint64_t i = 0; i < kBytes; i += 4096) block[i] = static_cast<uint8_t>(i >> 12);
    layer.SetData(std::move(block), kBytes);
    CCommandRunner::SetLongWork(0, 0);
  }
  void TearDown() override { CCommandRunner::SetLongWork(CCommandRunner::kLongWorkBytes, 500); }

  // Clicks Cancel in the progress window once it shows; true when it did.
  void CancelWhenTheWindowShows(QTimer& poll, QString* title) {
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, title] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* progress = qobject_cast<CProgressPopup*>(widget);
        if (progress == nullptr || !progress->isVisible()) continue;
        *title = progress->windowTitle();
        progress->findChild<QPushButton*>(ControlName(IDC_PROGRESS_CANCEL))->click();
        poll.stop();
      }
    });
    poll.start();
  }
};

TEST_F(LongEditTest, ACutRunsUnderTheProgressWindowAndItsCancelLeavesTheSoundAsItWas) {
  CSound& sound = document()->sound();
  CSoundLayer& layer = *sound.layers[0];
  const uint64_t length = layer.length();
  const std::vector<uint8_t> head(layer.data(), layer.data() + 8192);
  // A cut of a second in the middle, carried through
  sound.selectionStart = 1 << 20;
  sound.selectionEnd = (1 << 20) + 176400;
  ASSERT_TRUE(frame()->ExecuteCommand(kCut));
  EXPECT_EQ(layer.length(), length - 176400);
  ASSERT_EQ(frame()->clipboardDlg()->store().size(), 1u);
  EXPECT_EQ(UndoText(), QStringLiteral("&Undo - Cut\tCtrl+Z"));
  ASSERT_TRUE(frame()->ExecuteCommand(kUndo));
  ASSERT_EQ(layer.length(), length);
  EXPECT_EQ(std::vector<uint8_t>(layer.data(), layer.data() + 8192), head);
  ASSERT_TRUE(frame()->ExecuteCommand(CommandId::kRedo));
  const uint64_t cut = layer.length();
  ASSERT_EQ(cut, length - 176400);

  // Everything cut, and Cancel pressed in the window that comes up
  sound.selectionStart = 0;
  sound.selectionEnd = static_cast<int64_t>(cut);
  QTimer poll;
  QString title;
  CancelWhenTheWindowShows(poll, &title);
  ASSERT_TRUE(frame()->ExecuteCommand(kCut));
  EXPECT_EQ(title, QStringLiteral("Cut"));
  // The sound is as it was, no Redo offers the cut, no clip was added
  ASSERT_EQ(layer.length(), cut);
  EXPECT_EQ(std::vector<uint8_t>(layer.data(), layer.data() + 8192), head);
  EXPECT_EQ(document()->history().rows().size(), 2u);
  EXPECT_FALSE(document()->history().CanRedo());
  EXPECT_EQ(UndoText(), QStringLiteral("&Undo - Cut\tCtrl+Z"));
  EXPECT_EQ(frame()->clipboardDlg()->store().size(), 1u);
  EXPECT_FALSE(document()->IsBusy());
}

TEST_F(EditCommandsTest, AClipLargerThanTheMemoryLeftIsRefusedWithTheMessage) {
  // Given a clip of 48 MiB in the clipboard manager
  constexpr uint64_t kClip = uint64_t{48} << 20;
  {
    const std::vector<uint8_t> clip(kClip, 5);
    ASSERT_TRUE(frame()->clipboardDlg()->AddCopiedClip(clip.data(), clip.size()));
  }
  CSound& sound = document()->sound();
  const uint64_t length = sound.layers[0]->length();
  sound.selectionStart = sound.selectionEnd = 0;
  QString text;
  {
    // When there is less memory left than the clip needs, Paste says so
    test_support::AddressSpaceLimit limit(kClip / 16);
    text = gui_test::AnswerMessageBox([this] { frame()->ExecuteCommand(kPaste); });
  }
  EXPECT_EQ(text, QStringLiteral("Your System doesn't have the resources necessary to perform this operation"));
  EXPECT_EQ(sound.layers[0]->length(), length);
  {
    // And when there is room for the clip once, Mix makes it a layer
    // without a second copy
    test_support::AddressSpaceLimit limit(kClip + kClip / 2);
    text = gui_test::AnswerMessageBox([this] { frame()->ExecuteCommand(CommandId::kMix); });
  }
  EXPECT_TRUE(text.isEmpty()) << text.toStdString();
  ASSERT_EQ(sound.layers.size(), 2u);
  EXPECT_EQ(sound.layers[1]->length(), kClip);
  EXPECT_EQ(sound.layers[1]->data()[kClip - 1], 5);
}

TEST_F(EditCommandsTest, TheEleventhLayerIsRefusedWithTheMessage) {
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(frame()->ExecuteCommand(kAddBlankLayer));
  ASSERT_EQ(document()->sound().layers.size(), 10u);
  const QString text = gui_test::AnswerMessageBox([this] { frame()->ExecuteCommand(kAddBlankLayer); });
  EXPECT_EQ(text, QStringLiteral("You cannot have more than ten layers"));
  EXPECT_EQ(document()->sound().layers.size(), 10u);
}

}  // namespace
