// The edit journal and the recovery copy's journal together: a copy stored
// whole, byte edits made after it, their records appended, and the entry
// read back with them as the document stands; the changes a journal cannot
// carry; a record cut short by a crash; and a copy stored anew.
#include "core/edit/edit_journal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/edit/sample_effects.h"
#include "core/model/recovery_folder.h"
#include "core/model/sound_snapshot.h"
#include "edit_fixture.h"
#include "test_support.h"

using namespace edit_test;

namespace {

namespace fs = std::filesystem;

// A document of two layers with envelopes, kept in a recovery folder entry.
class JournalTest : public ::testing::Test {
 public:
  void SetUp() override {
    for (int layer = 0; layer < 2; ++layer) {
      CSoundLayer& added = doc.AddLayer(400 + 40 * layer, 100 * layer, 50 * layer);
      for (int64_t position : {0, 80, 200, 392}) added.nodes.push_back({position / 400.0, position});
    }
    ASSERT_TRUE(folder.Open(temporary.path().string()));
    entry.file = folder.NewEntryFile();
    doc.editor.journal().Enable(true);
    StoreWhole();
  }

  void StoreWhole() {
    std::unique_ptr<SoundSnapshot> snapshot = SoundSnapshot::Take(doc.sound());
    ASSERT_NE(snapshot, nullptr);
    ASSERT_TRUE(folder.Store(entry, *snapshot));
    doc.editor.journal().Mark(doc.document.changeSerial());
  }

  // Appends what the journal holds; false when it cannot carry the changes.
  bool AppendRecords() {
    std::vector<JournalSplice> records;
    if (!doc.editor.journal().Take(doc.document.changeSerial(), &records)) return false;
    EXPECT_TRUE(folder.AppendJournal(entry, records));
    return true;
  }

  void ExpectEntryIsTheDocument() {
    CSound read;
    ASSERT_EQ(folder.Load(entry.file, read), ReadResult::kOk);
    ExpectSame(doc.sound(), read);
  }

  static void ExpectSame(const CSound& expected, const CSound& actual) {
    ASSERT_EQ(actual.layers.size(), expected.layers.size());
    for (size_t i = 0; i < expected.layers.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(LayerBytes(*actual.layers[i]), LayerBytes(*expected.layers[i]));
      EXPECT_EQ(NodePositions(*actual.layers[i]), NodePositions(*expected.layers[i]));
    }
  }

  void Select(int64_t start, int64_t end) { doc.editor.Select(Selection::Range(start, end)); }

  test_support::TemporaryFolder temporary;
  EditDocument doc;
  RecoveryFolder folder;
  RecoveryEntry entry;
};

struct EditStep {
  const char* name;
  std::function<void(JournalTest&)> run;
};

// Edits that a journal carries, alone and in runs, on the second layer
// (active after the cut of a selection in it) or the first.
class JournalledEdits : public JournalTest, public ::testing::WithParamInterface<std::vector<const char*>> {
 public:
  static void Run(JournalTest& t, const std::string& step) {
    DocumentEditor& e = t.doc.editor;
    if (step == "cut") {
      t.Select(120, 160);
      ASSERT_EQ(e.Cut(nullptr), EditResult::kDone);
    } else if (step == "paste") {
      t.Select(108, 108);
      ASSERT_EQ(PasteBytes(e, Bytes(0, 24, 200)), EditResult::kDone);
    } else if (step == "crop") {
      t.Select(140, 300);
      ASSERT_EQ(e.Crop(), EditResult::kDone);
    } else if (step == "cut first") {
      ASSERT_TRUE(e.ActivateLayer(0, SelectionOnActivate::kClampInside));
      t.Select(0, 16);
      ASSERT_EQ(e.Cut(nullptr), EditResult::kDone);
    } else if (step == "reverse") {
      t.Select(104, 136);
      ASSERT_EQ(e.ApplyEffect(HistoryKind::kReverse, Reverse), EditResult::kDone);
    } else if (step == "undo") {
      ASSERT_EQ(e.Undo(), EditResult::kDone);
    } else if (step == "redo") {
      ASSERT_EQ(e.Redo(), EditResult::kDone);
    }
  }
};

TEST_P(JournalledEdits, TheEntryReadsAsTheDocumentStands) {
  // Records appended after each step, or all at once at the end
  for (const bool eachStep : {true, false}) {
    SCOPED_TRACE(eachStep ? "appended after each step" : "appended once");
    if (!eachStep) StoreWhole();
    CopyIdentity before, after;
    ASSERT_TRUE(IdentifyCopy(folder.FilePath(entry.file), &before));
    for (const char* step : GetParam()) {
      SCOPED_TRACE(step);
      ASSERT_NO_FATAL_FAILURE(Run(*this, step));
      if (eachStep) {
        ASSERT_TRUE(AppendRecords());
      }
    }
    if (!eachStep) {
      ASSERT_TRUE(AppendRecords());
    }
    ExpectEntryIsTheDocument();
    // The copy itself was not written again
    ASSERT_TRUE(IdentifyCopy(folder.FilePath(entry.file), &after));
    EXPECT_EQ(before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, JournalledEdits,
    ::testing::Values(std::vector<const char*>{"cut"}, std::vector<const char*>{"paste"},
                      std::vector<const char*>{"crop"}, std::vector<const char*>{"cut", "undo"},
                      std::vector<const char*>{"cut", "undo", "redo"}, std::vector<const char*>{"crop", "undo"},
                      std::vector<const char*>{"crop", "undo", "redo"},
                      std::vector<const char*>{"paste", "cut", "undo", "undo"},
                      std::vector<const char*>{"cut first", "paste", "undo", "crop"},
                      std::vector<const char*>{"reverse", "cut", "undo", "undo", "redo"}),
    [](const auto& info) {
      std::string name;
      for (const char* step : info.param) {
        for (const char* c = step; *c != '\0'; ++c)
          if (*c != ' ') name += *c;
        name += '_';
      }
      return name;
    });

TEST_F(JournalTest, ChangesThatAreNotByteEditsNeedAWholeCopy) {
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"node moved", [&] { (void)doc.editor.MoveNode(0, 1, 90, 0.5); }},
      {"tag typed", [&] { doc.editor.SetTag(0, "A title"); }},
      {"layer added", [&] { ASSERT_EQ(doc.editor.AddBlankLayer(), EditResult::kDone); }},
      {"layer moved", [&] { (void)doc.editor.MoveLayer(1, 500); }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    StoreWhole();
    // A byte edit first, then the other change
    Select(0, 8);
    ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
    change();
    std::vector<JournalSplice> records;
    EXPECT_FALSE(doc.editor.journal().Take(doc.document.changeSerial(), &records));
    // A whole copy takes the journal up again
    StoreWhole();
    Select(0, 8);
    ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
    EXPECT_TRUE(AppendRecords());
    ExpectEntryIsTheDocument();
  }
}

TEST_F(JournalTest, ARecordCutShortEndsTheJournalThereAndANewCopyDropsIt) {
  Select(100, 140);
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  ASSERT_TRUE(AppendRecords());
  CSound afterFirst;
  ASSERT_EQ(folder.Load(entry.file, afterFirst), ReadResult::kOk);
  Select(108, 108);
  ASSERT_EQ(PasteBytes(doc.editor, Bytes(0, 40, 9)), EditResult::kDone);
  ASSERT_TRUE(AppendRecords());
  // A crash in the middle of the second record
  const std::string journal = folder.JournalPath(entry.file);
  fs::resize_file(journal, fs::file_size(journal) - 5);
  CSound read;
  ASSERT_EQ(folder.Load(entry.file, read), ReadResult::kOk);
  ExpectSame(afterFirst, read);
  // A copy stored anew drops the journal
  StoreWhole();
  ExpectEntryIsTheDocument();
  EXPECT_FALSE(fs::exists(journal));
  // Removing the entry takes the journal with it
  Select(100, 140);
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  ASSERT_TRUE(AppendRecords());
  ASSERT_TRUE(fs::exists(journal));
  EXPECT_TRUE(folder.Remove(entry.file));
  EXPECT_FALSE(fs::exists(journal));
}

TEST_F(JournalTest, AJournalOfAnotherCopyIsNotApplied) {
  Select(100, 140);
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  ASSERT_TRUE(AppendRecords());
  const std::string journal = folder.JournalPath(entry.file);
  const std::string kept = test_support::ReadFileBytes(journal);
  // The copy written again (a crash before its journal started over)
  StoreWhole();
  test_support::WriteFileBytes(journal, kept);
  ExpectEntryIsTheDocument();
}

TEST(EditJournalOff, KeepsNothingAndAnOrphanJournalGoesWhenTheFolderOpens) {
  EditDocument doc;
  doc.AddLayer(40);
  doc.editor.Select(Selection::Range(0, 8));
  ASSERT_EQ(doc.editor.Cut(nullptr), EditResult::kDone);
  EXPECT_EQ(doc.editor.journal().size(), 0u);

  test_support::TemporaryFolder temporary;
  const std::string orphan = (temporary.path() / "document-1-2-3.tvf.journal").string();
  test_support::WriteFileBytes(orphan, "TVJ1");
  RecoveryFolder folder;
  ASSERT_TRUE(folder.Open(temporary.path().string()));
  EXPECT_FALSE(fs::exists(orphan));
  EXPECT_TRUE(folder.Entries().empty());
}

}  // namespace
