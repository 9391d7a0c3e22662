// The rows of the command table (see the header).
#include "core/edit/command_table.h"

#include "core/edit/sample_effects.h"

namespace {

using namespace command_flags;

// Enable rules: each receives the current CommandState and says whether the command may run. Every
// rule but Always first requires an active document window (hasActiveChild), so with no document
// open only the rows using Always stay enabled; the other flags, such as a non-empty selection or
// an available clip, count only on top of that.
bool Always(const CommandState&) { return true; }
bool HasDocument(const CommandState& state) { return state.hasActiveChild; }
bool HasSelection(const CommandState& state) { return state.hasActiveChild && state.selectionNonEmpty; }
bool HasClip(const CommandState& state) { return state.hasActiveChild && state.clipAvailable; }
// Undo and Redo read their availability from flags carried in the state, not from the history
// itself, so they reflect the history only as far as the state was filled in from it.
bool CanUndo(const CommandState& state) { return state.hasActiveChild && state.canUndo; }
bool CanRedo(const CommandState& state) { return state.hasActiveChild && state.canRedo; }

// Runners: each forwards one command to the editor in the CommandContext and returns its
// EditResult unchanged. Rows whose runner is null get only their texts, keys, enable rule and
// flags from this table.
EditResult RunUndo(CommandContext& c) { return c.editor.Undo(); }
EditResult RunRedo(CommandContext& c) { return c.editor.Redo(); }
// Cut and Copy receive the address of the context's clip to fill; the table marks both with
// kGivesClip.
EditResult RunCut(CommandContext& c) { return c.editor.Cut(&c.clip); }
EditResult RunCopy(CommandContext& c) { return c.editor.Copy(&c.clip); }
// Paste reads the clip through a pointer to its data and its length, leaving it in the context;
// Mix passes it with std::move, so the editor may take its contents and the context's clip may be
// left moved from.
EditResult RunPaste(CommandContext& c) { return c.editor.Paste(c.clip.data.get(), c.clip.length); }
EditResult RunMix(CommandContext& c) { return c.editor.Mix(std::move(c.clip)); }
EditResult RunCrop(CommandContext& c) { return c.editor.Crop(); }
EditResult RunSelectAll(CommandContext& c) { return c.editor.SelectAll(); }
EditResult RunAddBlankLayer(CommandContext& c) { return c.editor.AddBlankLayer(); }
// GenerateLayer is the one runner that also uses the context's parameters, layer name and progress
// report; its row carries kAsksNewLayer.
EditResult RunGenerateLayer(CommandContext& c) { return c.editor.GenerateLayer(c.parameters, c.layerName, c.progress); }
EditResult RunDeleteLayer(CommandContext& c) { return c.editor.DeleteLayer(); }
EditResult RunMergeLayers(CommandContext& c) { return c.editor.MergeLayers(); }
EditResult RunInsertNode(CommandContext& c) { return c.editor.InsertNode(); }
EditResult RunRemoveAllNodes(CommandContext& c) { return c.editor.RemoveAllNodes(); }
// All four effects share ApplyEffect, which gets the history kind to record and the sample
// function from sample_effects.h; Remove DC Offset records under HistoryKind::kRemoveDc.
EditResult RunReverse(CommandContext& c) { return c.editor.ApplyEffect(HistoryKind::kReverse, Reverse); }
EditResult RunInvert(CommandContext& c) { return c.editor.ApplyEffect(HistoryKind::kInvert, Invert); }
EditResult RunSilence(CommandContext& c) { return c.editor.ApplyEffect(HistoryKind::kSilence, Silence); }
EditResult RunRemoveDcOffset(CommandContext& c) { return c.editor.ApplyEffect(HistoryKind::kRemoveDc, RemoveDcOffset); }

// The menu bar's menus in the order listed. Each command row below names its menu by exactly one
// of these texts, ampersand included, except kDeleteNode, which names none.
constexpr MenuInfo kMenus[] = {
    {"&File", false}, {"&Edit", true}, {"&Layer", true}, {"Effect&s", true}, {"&Controls", true},
    {"&View", false}, {"&Tools", false}, {"&Window", true}, {"&Help", false},
};

// The prompts are the program's own texts, "selectedion" and the blank
// after "Crop" included.
const std::vector<CommandInfo>& Table() {
  using enum CommandId;
  // Built once, on the first call, as a function-local static, so CommandTable's span and the
  // pointers from FindCommand stay valid for the rest of the run. Each row gives the id, the menu
  // text, a third text that is empty for most rows and shared by rows such as the two "&New" rows
  // and the four "Zoom" rows, the item text, the keys, the prompt, the enable rule, the runner and
  // the flags. Undo lists two keys and Cut three, so a row can carry any number of keys.
  static const std::vector<CommandInfo> table = {
      // File
      {kFileNew, "&File", "&New", "&New Blank File", {"Ctrl+N"}, "Create a new document\nNew", Always, nullptr, 0},
      {kNewGeneratedWave, "&File", "&New", "New &Generated Wave...", {}, "Generate a new wave", Always, nullptr, 0},
      {kFileOpen, "&File", "", "&Open...", {"Ctrl+O"}, "Open an existing document\nOpen", Always, nullptr, 0},
      {kFileClose, "&File", "", "&Close", {}, "Close the active document\nClose", HasDocument, nullptr, kNeedsDocument},
      {kFileSave, "&File", "", "&Save", {"Ctrl+S"}, "Save the active document\nSave", HasDocument, nullptr,
       kNeedsDocument | kSeparatorBefore},
      {kFileSaveAs, "&File", "", "Save &As...", {}, "Save the active document with a new name\nSave As", HasDocument,
       nullptr, kNeedsDocument},
      {kFileRecentFirst, "&File", "", "Recent &Files", {}, "", Always, nullptr, kRecentFiles | kSeparatorBefore},
      {kAppExit, "&File", "", "E&xit", {}, "Quit the application; prompts to save documents\nExit", Always, nullptr,
       kSeparatorBefore},
      // Edit
      {kUndo, "&Edit", "", "&Undo\tCtrl+Z", {"Ctrl+Z", "Alt+Backspace"}, "Undo the last action\nUndo", CanUndo, RunUndo,
       kNeedsDocument},
      {kRedo, "&Edit", "", "&Redo\tCtrl+Y", {"Ctrl+Y"}, "Redo the last action\nRedo", CanRedo, RunRedo, kNeedsDocument},
      {kZoomIn, "&Edit", "Zoom", "Zoom &In", {}, "Zoom in\nZoom In", HasDocument, nullptr,
       kNeedsDocument | kSeparatorBefore},
      {kZoomOut, "&Edit", "Zoom", "Zoom &Out", {}, "Zoom out\nZoom Out", HasDocument, nullptr, kNeedsDocument},
      {kZoomInMax, "&Edit", "Zoom", "Zoom In &Max", {}, "Zoom In to the maximum level", HasDocument, nullptr,
       kNeedsDocument},
      {kZoomOutMax, "&Edit", "Zoom", "Zoom Out Ma&x", {}, "Zoom out to the maximum level", HasDocument, nullptr,
       kNeedsDocument},
      {kInsertNode, "&Edit", "Envelope", "Insert Node", {}, "", HasDocument, RunInsertNode, kNeedsDocument},
      {kRemoveAllNodes, "&Edit", "Envelope", "Remove All Nodes", {}, "", HasDocument, RunRemoveAllNodes,
       kNeedsDocument},
      {kCut, "&Edit", "", "Cu&t\tCtrl+X", {"Ctrl+X", "Delete", "Shift+Delete"},
       "Cut the selection and put it on the Clipboard\nCut", HasSelection, RunCut,
       kNeedsDocument | kSeparatorBefore | kWaitCursor | kGivesClip},
      {kCopy, "&Edit", "", "&Copy\tCtrl+C", {"Ctrl+C", "Ctrl+Insert"},
       "Copy the selection and put it on the Clipboard\nCopy", HasSelection, RunCopy,
       kNeedsDocument | kWaitCursor | kGivesClip | kKeepsSound},
      {kPaste, "&Edit", "", "&Paste\tCtrl+V", {"Ctrl+V", "Shift+Insert"}, "Insert Clipboard contents\nPaste", HasClip,
       RunPaste, kNeedsDocument | kWaitCursor | kTakesClip},
      {kMix, "&Edit", "", "&Mix\tCtrl+M", {"Ctrl+M"}, "Paste as a new layer\nMix", HasClip, RunMix,
       kNeedsDocument | kTakesClip},
      {kCrop, "&Edit", "", "Cr&op", {}, "Trim/Crop the selectedion.\nCrop ", HasSelection, RunCrop,
       kNeedsDocument | kWaitCursor},
      {kSelectAll, "&Edit", "", "Select &All\tCtrl+A", {"Ctrl+A"}, "Selects the entire layer\nSelect All",
       HasDocument, RunSelectAll, kNeedsDocument | kSeparatorBefore},
      // Layer
      {kAddBlankLayer, "&Layer", "&Add Layer", "&Add Blank Layer", {}, "Add a blank layer", HasDocument,
       RunAddBlankLayer, kNeedsDocument | kWaitCursor},
      {kGenerateLayer, "&Layer", "&Add Layer", "&Generate Layer...", {}, "Generate a Layer", HasDocument,
       RunGenerateLayer, kNeedsDocument | kWaitCursor | kAsksNewLayer},
      {kDeleteLayer, "&Layer", "", "&Delete Layer", {}, "Delete selected layer", HasDocument, RunDeleteLayer,
       kNeedsDocument | kWaitCursor},
      {kLayerProperties, "&Layer", "", "Layer &Properties...", {}, "Edit Layer properties", HasDocument, nullptr,
       kNeedsDocument},
      {kMergeLayers, "&Layer", "", "&Merge Layers", {}, "Merges layers into one layer\nMerge", HasDocument,
       RunMergeLayers, kNeedsDocument | kWaitCursor},
      // Effects: each works on the selection, or on the whole active layer
      // when nothing is selected
      {kReverse, "Effect&s", "", "&Reverse", {}, "Reverse the selection, or the whole layer\nReverse", HasDocument,
       RunReverse, kNeedsDocument | kWaitCursor},
      {kInvert, "Effect&s", "", "In&vert", {}, "Turn the selection upside down\nInvert", HasDocument, RunInvert,
       kNeedsDocument | kWaitCursor},
      {kSilence, "Effect&s", "", "&Silence", {}, "Make the selection silent, keeping its length\nSilence",
       HasDocument, RunSilence, kNeedsDocument | kWaitCursor},
      {kRemoveDcOffset, "Effect&s", "", "Remove &DC Offset", {},
       "Centre each channel of the selection on zero\nRemove DC Offset", HasDocument, RunRemoveDcOffset,
       kNeedsDocument | kWaitCursor},
      // Controls
      {kPlay, "&Controls", "", "&Play", {}, "Play the active wave file\nPlay", HasDocument, nullptr, kNeedsDocument},
      {kPlayAll, "&Controls", "", "Play &All", {}, "Play the entire wave\nPlay All", HasDocument, nullptr,
       kNeedsDocument},
      {kStop, "&Controls", "", "&Stop", {}, "Stop playback\nStop", HasDocument, nullptr, kNeedsDocument},
      {kPause, "&Controls", "", "Pause", {}, "Pause playback\nPause", HasDocument, nullptr, kNeedsDocument},
      {kJumpToStart, "&Controls", "", "Jump to Start", {"Home"}, "Move the cursor to the beginning\nJump to Start",
       HasDocument, nullptr, kNeedsDocument | kSeparatorBefore},
      {kJumpToEnd, "&Controls", "", "Jump to End", {"End"}, "Move the cursor to the end\nJump to End", HasDocument,
       nullptr, kNeedsDocument},
      {kRecord, "&Controls", "", "&Record...", {}, "Bring up the record dialog\nRecord", Always, nullptr,
       kSeparatorBefore},
      // View
      {kViewToolbar, "&View", "", "&Toolbar", {}, "Show or hide the toolbar\nToggle ToolBar", Always, nullptr,
       kCheckable},
      {kViewPlayControls, "&View", "", "&Play Controls", {}, "Show or hide the play controls\nToggle Play Controls",
       Always, nullptr, kCheckable},
      {kViewStatusBar, "&View", "", "&Status Bar", {}, "Show or hide the status bar\nToggle StatusBar", Always,
       nullptr, kCheckable},
      {kViewExplorer, "&View", "", "&Explorer", {}, "Show or hide the file explorer\nToggle Explorer", Always, nullptr,
       kCheckable | kSeparatorBefore},
      {kViewClipboard, "&View", "", "&Clipboard Manager", {},
       "Show or hide the clipboard manager\nToggle Clipboard Manager", Always, nullptr, kCheckable},
      {kViewAudioMeter, "&View", "", "&Audio Meter", {}, "Show or hide the audio meter\nToggle Audio Meter", Always,
       nullptr, kCheckable},
      // Tools
      {kPreferences, "&Tools", "", "&Preferences...", {}, "Change the application preferences\nPreferences", Always,
       nullptr, 0},
      {kCommonTasks, "&Tools", "", "&Common Tasks...", {}, "Bring up the common tasks dialog\nCommon Tasks", Always,
       nullptr, 0},
      // Help
      {kHelpContents, "&Help", "", "&Help Contents...", {"F1"}, "Open the help\nHelp", Always, nullptr, 0},
      {kPrintableGuide, "&Help", "", "Printable &Guide", {}, "Open the guide to read or print it\nPrintable Guide",
       Always, nullptr, 0},
      {kAppAbout, "&Help", "", "&About Tarvo Wavedesk...",
       {}, "Display program information, version number and copyright\nAbout", Always, nullptr, kSeparatorBefore},
      // On no menu: the view's node menu
      {kDeleteNode, "", "", "Delete Node", {}, "", HasDocument, nullptr, kNeedsDocument},
  };
  // Returns the static itself rather than a copy, so every caller sees the same rows.
  return table;
}

}  // namespace

// A span over the constexpr array: nine menus, fixed at compile time.
std::span<const MenuInfo> MenuBarMenus() { return kMenus; }

// A read-only view of the static table, in the table's own order.
std::span<const CommandInfo> CommandTable() { return Table(); }

// Linear search in table order that returns the first row with the id. Only kFileRecentFirst of
// the recent-file range has a row, so FindCommand(static_cast<CommandId>(57617)) finds nothing and
// returns null, as does any other id without a row.
const CommandInfo* FindCommand(CommandId id) {
  for (const CommandInfo& command : Table()) {
    if (command.id == id) return &command;
  }
  return nullptr;
}
