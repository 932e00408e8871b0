#pragma once
// A ProgressView that records every call, and can raise the abort flag at a
// chosen read, as a user pressing abort while the library works would.
#include "extract/ProgressView.h"

#include <string>
#include <vector>

namespace extract::test {

class RecordingView : public ProgressView {
  public:
    // Titles, entry names and errors in the order they came: "title: ...",
    // "entry: ...", "error: ...".
    std::vector<std::string> Log;
    std::vector<std::string> Titles;
    std::vector<std::string> EntryNames;
    std::vector<std::string> Errors;
    std::vector<int> BarPositions;
    int FlagReads = 0;
    bool CancelRequested = false;
    int CancelOnFlagRead = 0; // raise the flag at this read (1 = the first); 0 = never

    void SetTitle(const std::string &text) override {
        Titles.push_back(text);
        Log.push_back("title: " + text);
    }
    void SetEntryName(const std::string &text) override {
        EntryNames.push_back(text);
        Log.push_back("entry: " + text);
    }
    void SetBarPosition(int position) override { BarPositions.push_back(position); }
    bool IsCancelRequested() override {
        if (++FlagReads == CancelOnFlagRead)
            CancelRequested = true;
        return CancelRequested;
    }
    void ShowError(const std::string &text) override {
        Errors.push_back(text);
        Log.push_back("error: " + text);
    }
};

} // namespace extract::test
