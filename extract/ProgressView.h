#pragma once
// The one seam between the extraction run and the window that shows it.
//
// Who calls it: RunExtraction and the two library callbacks (OnProcessData,
// OnChangeVolume), all on the one thread that runs the run. The program runs
// it on a worker thread of its own and gives it a relay that carries the calls
// to the progress window on the user-interface thread, which handles its
// events on its own meanwhile: nothing here waits for a window but ShowError
// and, in the relay, the run's first SetEntryName (until the window shows it).
// How often: SetTitle once per run and once per volume; SetEntryName once per
// entry; SetBarPosition and IsCancelRequested once per block of unpacked data
// (the hot path: implementations must stay cheap there), IsCancelRequested
// also once per failed entry.
#include <string>

namespace extract {

class ProgressView {
  public:
    virtual ~ProgressView() = default;

    // Replaces the title line.
    virtual void SetTitle(const std::string &text) = 0;
    // Replaces the entry-name line.
    virtual void SetEntryName(const std::string &text) = 0;
    // Moves the bar (range 0 to 100; the window decides how to show other values).
    virtual void SetBarPosition(int position) = 0;
    // The abort flag: true once the user has asked to abort.
    virtual bool IsCancelRequested() = 0;
    // Shows a modal "Error" box with the error icon and one OK button; returns
    // when the user has dismissed it: the run waits meanwhile.
    virtual void ShowError(const std::string &text) = 0;
};

} // namespace extract
