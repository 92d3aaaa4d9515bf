// The multimedia setup program: for one logical device it opens a frame
// ("Multimedia Setup") whose client is a notebook, and lets every settings
// page library named in the setup profile insert its pages. The profile is
// MMBASE (without its last character) followed by "\RUMO.INI"; each key of
// the application "STPM_SettingsPage:12", in the profile's order, holds
// "MODULE,EXPORT": the module is loaded by its platform name and the export
// called with a page-insertion record:
//
//   +0  32 bits  0
//   +4  32 bits  the notebook window
//   +8  16 bits  0
//   +10 32 bits  the linear address of the logical device name (unaligned)
//
// The record and the name lie in the program's memory (DosAllocMem). The
// program runs on a window thread of its own with its own message loop; a
// WM_QUIT (a page's default close) does not end it, closing its frame does.
// One notebook is open at a time: opening another closes the first. The end
// is a process's end: the modules the program loaded (the libraries and what
// they loaded) are freed, so the next start has fresh library data.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/base/machine_base.h"
#include "platform/dos.h"
#include "platform/window.h"

namespace stelo {

class MultimediaSetup {
 public:
  explicit MultimediaSetup(MachineBase& m) : m_(m) {}
  ~MultimediaSetup();
  MultimediaSetup(const MultimediaSetup&) = delete;
  MultimediaSetup& operator=(const MultimediaSetup&) = delete;

  struct Entry {
    std::string key, value;  // "SolstrandPage", "SOLSTNB,InsertPage"
    ULONG result = 0;        // what the export answered (0 when it could not be called)
    std::string error;       // why it could not be called
  };
  static constexpr const char* kApplication = "STPM_SettingsPage:12";
  static constexpr const char* kTitle = "Multimedia Setup";
  // The setup object's icon: pointer 1800 of the multimedia subsystem's
  // resource library ("\DLL\IOPRNLS.DLL" under MMBASE).
  static constexpr ULONG kIconId = 1800;

  // Starts the program for the device (closing one that runs) and answers
  // when every entry was called; false with the reason when the program
  // cannot start (no thread, no window, no profile).
  bool open(const std::string& device, std::vector<Entry>& entries, std::string& error);
  // Closes the frame and waits for the program's end; false when none runs.
  bool close();
  bool running() const { return thread_ != 0; }
  HWND frame() const { return frame_; }
  HWND notebook() const { return notebook_; }
  TID thread() const { return thread_; }
  const std::string& device() const { return device_; }
  // Runs fn on the program's window thread and returns when it ran.
  void onThread(const std::function<void()>& fn);
  // The notebook's pages, in order: (page id, tab text, page window).
  struct Page {
    ULONG id;
    std::string tab, status;
    HWND window;
  };
  std::vector<Page> pages();

  // Called by the program's thread.
  void threadMain();

 private:
  MachineBase& m_;
  TID thread_ = 0;
  HEV started_ = 0;
  HEV ended_ = 0;  // posted at the program's end
  HWND frame_ = 0, client_ = 0, notebook_ = 0;
  std::string device_;
  std::vector<Entry> entries_;
  std::string error_;
  bool closing_ = false;

  void callEntries(HAB hab, uint16_t program);
};

}  // namespace stelo
