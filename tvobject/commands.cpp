// The television view's commands: the toolbar's items, the keys of
// accelerator table 1000, the popup menu and the remote window all arrive
// here as WM_COMMAND with the window data.
#include <algorithm>
#include <cstdio>

#include "platform/winctl.h"
#include "tvwindow.h"

namespace {

// Indexed by level number, in step with SendLevel: it looks here just for levels 4 to 7, so the
// null entries of 0 to 3 never reach the device.
constexpr const char* kPictureLevelNames[8] = {nullptr,      nullptr,    nullptr,      nullptr,
                                               "saturation", "contrast", "brightness", "hue"};

// Silences the device but leaves levels[0] alone, so the volume to go back to is still known
// afterwards.
void volumeOff(TVWINDATA* d) { SetAudioLevel(d->client, d->deviceId, 0, 0); }

// Does nothing while muted: a channel change made in silence must not bring the sound back.
void restoreVolume(TVWINDATA* d) {
  if (!d->muted) SetAudioLevel(d->client, d->deviceId, 0, d->levels[0]);
}

// The digits, the title and the sound after the channel changed.
void finishChannelChange(TVWINDATA* d) {
  DrawChannelDigits(d->menuBar, d->digitStrip, d->currentChannel);
  char title[50];
  CurrentTitle(d, title);
  SetViewTitle(d->self, d->frame, title);
  restoreVolume(d);
}

// Moves through the channel list and wraps at both ends. With 5 channels, index 4 and step +1 give
// 5, which becomes 0; index 0 and step -1 give -1, which becomes 4. Without a current entry it
// returns before the sound is cut, as nothing would restore it.
void stepChannel(TVWINDATA* d, int step) {
  const int16_t count = d->settings.channelCount;
  if (!CurrentEntry(d)) return;
  volumeOff(d);
  int next = d->currentIndex + step;
  if (next >= count) next = 0;
  if (next < 0) next = count - 1;
  d->currentIndex = int16_t(next);
  d->currentChannel = d->channels[next].number;
  TuneCurrentEntry(d);
  finishChannelChange(d);
}

// Three outcomes: the number is in the list, the device refuses it, or the device takes it
// although it is not listed. The last two leave currentIndex alone, so a later stepChannel goes on
// from the last listed channel.
void channelEntry(TVWINDATA* d) {
  const int16_t saved = d->currentChannel;
  d->currentChannel = EnterChannelNumber(d->menuBar, d->client, d->digitStrip, d->currentChannel);
  bool matched = false;
  // The loop runs on after a match, so of several entries with the same number the last gives the
  // title and the index. Without a list it is skipped and the number goes straight to the device.
  for (int16_t i = 0; d->channels && i < d->settings.channelCount; ++i)
    if (d->channels[i].number == d->currentChannel) {
      SetViewTitle(d->self, d->frame, d->channels[i].title);
      d->currentIndex = i;
      matched = true;
    }
  if (matched) {
    volumeOff(d);
    TuneCurrentEntry(d);
    restoreVolume(d);
  } else if (TuneChannel(d->frame, USHORT(d->currentChannel), d->regionKey, d->alias)) {
    // The device refused the number: back to the channel it had.
    d->currentChannel = saved;
    TuneChannel(d->frame, USHORT(saved), d->regionKey, d->alias);
  } else {
    // Any int16_t fits: the longest, -32768, takes seven bytes with its terminator.
    char title[16];
    std::snprintf(title, sizeof title, "%d", int(d->currentChannel));
    SetViewTitle(d->self, d->frame, title);
  }
  // Drawn last, because a refused number has been replaced by the saved one by now.
  DrawChannelDigits(d->menuBar, d->digitStrip, d->currentChannel);
}

// The click's x picks the action: below 12 steps down, 13 to 39 opens the number entry, above 40
// steps up. The borders themselves, 12 and 40, tune the current entry again.
void channelItem(TVWINDATA* d) {
  if (!CurrentEntry(d)) return;
  const LONG x = d->clickX;
  if (x >= 13 && x <= 39)
    channelEntry(d);
  else if (x < 12)
    stepChannel(d, -1);
  else if (x > 40)
    stepChannel(d, +1);
  else {
    volumeOff(d);
    TuneCurrentEntry(d);
    finishChannelChange(d);
  }
}

// Arms the display's timer with no delay in place of the kLevelDisplayMs that RestartLevelTimer
// gives it.
void hideLevelAtOnce(TVWINDATA* d) {
  WinStopTimer(d->hab, d->client, TID_LEVELDISPLAY);
  WinStartTimer(d->hab, d->client, TID_LEVELDISPLAY, 0);
}

// Erases by drawing icon and band in the key colour. The icon is that of selectedLevel, so this
// has to run before another level is selected.
void eraseLevelDisplay(TVWINDATA* d) {
  DrawLevelIcon(d->levelWindow, d->ps, d->selectedLevel, d->keyColour, d->keyColour, d->frameOn);
  FillLevelBand(d->levelWindow, d->ps, d->keyColour, d->keyColour, d->frameOn);
}

// The icon over the video is used just when the toolbar is off and the view is not in desktop
// mode. Passing the key colour as the colour erases it.
void muteIcon(TVWINDATA* d, LONG colour) {
  if (!d->desktopMode && !d->toolbarOn)
    DrawMuteIcon(d->client, d->ps, colour, d->keyColour, d->frameOn);
}

void mute(TVWINDATA* d) {
  if (d->selectedLevel == 0) hideLevelAtOnce(d);
  muteIcon(d, kShownColour);
  SetMutePicture(d, IDB_MUTED);
  volumeOff(d);
  d->muted = TRUE;
}

void unmute(TVWINDATA* d) {
  muteIcon(d, d->keyColour);
  SetMutePicture(d, IDB_VOLUME);
  // Sent directly: restoreVolume would do nothing here, since muted is still set.
  SetAudioLevel(d->client, d->deviceId, 0, d->levels[0]);
  d->muted = FALSE;
}

// While muted, a click anywhere on the item just unmutes. Otherwise the middle mutes, the left
// turns down and the right turns up.
void volumeItem(TVWINDATA* d) {
  if (d->muted) {
    unmute(d);
    return;
  }
  LONG u = d->clickX;
  // Folds the item's second stretch onto the first, so both share the same zones: 100 becomes 24
  // and mutes, 80 becomes 4 and turns down.
  if (u > 76) u -= 76;
  if (u >= 13 && u <= 35) {
    mute(d);
  } else {
    if (!d->desktopMode) eraseLevelDisplay(d);
    d->selectedLevel = 0;
    int16_t& volume = d->levels[0];
    const bool up = u >= 36;
    // The beep comes only when the volume already stands at its limit. From 99 a step up gives
    // 101, which is clamped to 100 without a beep; the next one beeps.
    if (up ? volume > 99 : volume < 1) {
      volume = up ? 100 : 0;
      DosBeep(200, 100);
    } else {
      volume = int16_t(std::clamp(volume + (up ? 2 : -2), 0, 100));
    }
    if (!d->desktopMode) {
      DrawLevelDisplay(d, kShownColour);
      d->levelShown = TRUE;
      RestartLevelTimer(d);
    }
    SendLevel(d, 0);
  }
  // After a mute this makes volume the selected level, which stops levelStep from changing it
  // unheard.
  d->selectedLevel = 0;
}

void muteToggle(TVWINDATA* d) {
  if (d->selectedLevel == 0) hideLevelAtOnce(d);
  if (d->muted) {
    muteIcon(d, d->keyColour);
    d->muted = FALSE;
  } else {
    muteIcon(d, kShownColour);
    d->muted = TRUE;
  }
  // The flag has been flipped above, so the level sent and the picture both follow the new state.
  SetAudioLevel(d->client, d->deviceId, 0, d->muted ? int16_t(0) : d->levels[0]);
  SetMutePicture(d, d->muted ? IDB_MUTED : IDB_VOLUME);
}

// Changes the level on display, or the volume if none is shown. While muted the volume stays as it
// is, but another level that is still displayed can be stepped.
void levelStep(TVWINDATA* d, int step) {
  if (d->muted && d->selectedLevel == 0) return;
  if (!d->levelShown) {
    if (d->muted) return;
    d->selectedLevel = 0;
    FillLevelBand(d->levelWindow, d->ps, kShownColour, d->keyColour, d->frameOn);
    DrawLevelIcon(d->levelWindow, d->ps, 0, kShownColour, d->keyColour, d->frameOn);
    d->levelShown = TRUE;
    RestartLevelTimer(d);
  }
  int16_t& level = d->levels[d->selectedLevel & 7];
  // The old bar is erased at its old value before the level changes; going from 60 to 58, the end
  // of the longer bar would otherwise stay on screen.
  DrawLevelBar(d->levelWindow, d->ps, level, d->keyColour, d->keyColour, d->frameOn);
  level = int16_t(std::clamp(level + step, 0, 100));
  DrawLevelBar(d->levelWindow, d->ps, level, kShownColour, d->keyColour, d->frameOn);
  SendLevel(d, d->selectedLevel);
  RestartLevelTimer(d);
}

// Tries the next connector number and takes a nonzero result as refusal. On a device with
// connectors 0 to 2, 2 leads to a try of 3, which fails, and so to 0.
void connector(TVWINDATA* d) {
  int16_t next = int16_t(d->settings.connector + 1);
  if (SendMciFormat(d->client, "connector %s enable number %d type video in wait", d->alias,
                    int(next))) {
    // Past the last connector the device takes: back to the first.
    next = 0;
    SendMciFormat(d->client, "connector %s enable number %d type video in", d->alias, 0);
  }
  d->settings.connector = next;
  DrawConnectorDigit(d->menuBar, d->connectorStrip, next);
}

// Changes simple only when all three parts agree; a mixed state leaves it alone, so the callers
// clear it themselves when they show a part.
void recomputeSimple(TVWINDATA* d) {
  if (d->frameOn && d->toolbarOn && d->titleOn) d->simple = FALSE;
  if (!d->frameOn && !d->toolbarOn && !d->titleOn) d->simple = TRUE;
}

void bevel(TVWINDATA* d, HWND window) {
  RECTL r;
  WinQueryWindowRect(window, &r);
  DrawBevelFrame(d->ps, r.xLeft, r.yBottom, r.xRight, r.yTop, kBevelWidth);
}

void title(TVWINDATA* d) {
  if (d->titleOn) {
    ShowFrameControls(d, FALSE, FALSE);
    d->titleOn = FALSE;
  } else {
    ShowFrameControls(d, TRUE, FALSE);
    d->titleOn = TRUE;
    d->simple = FALSE;
  }
  WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(FCF_TITLEBAR | FCF_SYSMENU | FCF_MINMAX), 0);
  char text[50];
  CurrentTitle(d, text);
  SetViewTitle(d->self, d->frame, text);
  recomputeSimple(d);
}

void toolbar(TVWINDATA* d) {
  if (d->toolbarOn) {
    // The menu is parked under the object window, not destroyed, so its handle stays valid for the
    // digits drawn into it while hidden.
    WinSetParent(d->menuBar, HWND_OBJECT, FALSE);
    PaintTvClient(d);
    d->toolbarOn = FALSE;
  } else {
    WinSetParent(d->menuBar, d->frame, FALSE);
    d->toolbarOn = TRUE;
    d->simple = FALSE;
  }
  WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(FCF_MENU), 0);
  recomputeSimple(d);
}

void frame(TVWINDATA* d, HWND window) {
  if (d->frameOn) {
    d->frameOn = FALSE;
    PutMonitorDestination(window, d->alias, 0);
    // The bevel gives its pels back to the video.
    WinInvalidateRect(window, nullptr, FALSE);
  } else {
    d->frameOn = TRUE;
    // The video shrinks by the bevel's width first, then the bevel is drawn in the margin this
    // frees.
    PutMonitorDestination(window, d->alias, kBevelWidth);
    bevel(d, window);
    d->simple = FALSE;
  }
  recomputeSimple(d);
}

// Shows or hides title, toolbar and frame together. All three flags get the same value along with
// simple, so recomputeSimple is not needed.
void simple(TVWINDATA* d, HWND window) {
  LONG inset;
  if (d->simple) {
    d->simple = FALSE;
    d->toolbarOn = d->frameOn = d->titleOn = TRUE;
    ShowFrameControls(d, TRUE, TRUE);
    bevel(d, window);
    inset = kBevelWidth;
  } else {
    d->simple = TRUE;
    d->toolbarOn = d->frameOn = d->titleOn = FALSE;
    ShowFrameControls(d, FALSE, TRUE);
    inset = 0;
  }
  PutMonitorDestination(window, d->alias, inset);
  WinSendMsg(d->frame, WM_UPDATEFRAME, MPFROMLONG(0x3F), 0);
  // The zeros are ignored, as neither SWP_MOVE nor SWP_SIZE is given: the frame keeps its place
  // and size.
  WinSetWindowPos(d->frame, HWND_TOP, 0, 0, 0, 0, SWP_ACTIVATE | SWP_SHOW | SWP_ZORDER);
}

// Switching on keeps the frame's height and sets its width to 4:3 of the height left for the
// video. With cy 520, a title bar of 20, a menu of 40 and no bevel, 460 / 3 * 4 gives 612.
// Switching off does not resize.
void aspect(TVWINDATA* d) {
  if (d->aspectOn) {
    d->aspectOn = FALSE;
    return;
  }
  d->aspectOn = TRUE;
  LONG sum = 0;
  RECTL r{};
  if (d->titleOn && d->titleBar && WinQueryWindowRect(d->titleBar, &r)) sum += r.yTop;
  if (d->toolbarOn && d->menuBar && WinQueryWindowRect(d->menuBar, &r)) sum += r.yTop;
  if (d->frameOn) sum += 2 * kBevelWidth;
  SWP swp{};
  WinQueryWindowPos(d->frame, &swp);
  WinSetWindowPos(d->frame, 0, swp.x, swp.y, ((swp.cy - sum) / 3) * 4, swp.cy,
                  SWP_SHOW | SWP_MOVE | SWP_SIZE);
}

void desktopTv(TVWINDATA* d, HWND window) {
  // Entering again would take the key colour for the desktop's own.
  if (d->desktopMode) return;
  SWP swp{};
  WinQueryWindowPos(d->frame, &swp);
  // Taken before EnterDesktopMode moves and hides the frame; LeaveDesktopMode turns the corners
  // back into position and size.
  d->savedFrameRect = RECTL{swp.x, swp.y, swp.x + swp.cx, swp.y + swp.cy};
  d->savedDesktopColour =
      EnterDesktopMode(window, d->floatFrame, d->keyColour, d->alias, d->menuBar);
  DrawConnectorDigit(d->menuBar, d->connectorStrip, d->settings.connector);
  // Levels are drawn in the floating frame from now on; LeaveDesktopMode points this back to the
  // client.
  d->levelWindow = d->floatFrame;
  d->desktopMode = TRUE;
  SetAnyViewInDesktopMode(TRUE);
}

void floatToggle(TVWINDATA* d) {
  if (d->floatOn) {
    d->floatOn = FALSE;
    WinStopTimer(d->hab, d->client, TID_FLOAT);
  } else {
    d->floatOn = TRUE;
    WinStartTimer(d->hab, d->client, TID_FLOAT, kFloatMs);
  }
}

}  // namespace

// Stopping first gives the display its full time again after each change, and also replaces the
// zero delay set by hideLevelAtOnce.
void RestartLevelTimer(TVWINDATA* d) {
  WinStopTimer(d->hab, d->client, TID_LEVELDISPLAY);
  WinStartTimer(d->hab, d->client, TID_LEVELDISPLAY, kLevelDisplayMs);
}

// Levels 0 to 2 go to the audio side, 4 to 7 to the picture; any other number is ignored.
void SendLevel(TVWINDATA* d, int16_t level) {
  if (level >= 0 && level <= 2)
    SetAudioLevel(d->client, d->deviceId, USHORT(level), d->levels[level]);
  else if (level >= 4 && level <= 7)
    SetVideoAttribute(d->client, d->alias, kPictureLevelNames[level], d->levels[level]);
}

// Puts a level on display and selects it for levelStep, without sending anything to the device.
void ShowLevel(TVWINDATA* d, int16_t level) {
  eraseLevelDisplay(d);
  d->selectedLevel = level;
  DrawLevelDisplay(d, kShownColour);
  d->levelShown = TRUE;
  RestartLevelTimer(d);
}

MRESULT TvCommand(HWND window, ULONG msg, MPARAM mp1, MPARAM mp2, TVWINDATA* d) {
  if (!d) return 0;
  switch (SHORT1FROMMP(mp1)) {
    case IDC_CHANNEL: channelItem(d); return 0;
    case IDC_VOLUME: volumeItem(d); return 0;
    case IDC_SATURATION: ShowLevel(d, 4); return 0;
    case IDC_BRIGHTNESS: ShowLevel(d, 6); return 0;
    case IDC_CONTRAST: ShowLevel(d, 5); return 0;
    case IDC_TREBLE: ShowLevel(d, 2); return 0;
    case IDC_BASS: ShowLevel(d, 1); return 0;
    case IDC_HUE: ShowLevel(d, 7); return 0;
    case IDC_TITLE: title(d); return 0;
    case IDC_TOOLBAR: toolbar(d); return 0;
    case IDC_DESKTOPTV: desktopTv(d, window); return 0;
    case IDC_POPUP: {
      RECTL r;
      WinQueryWindowRect(window, &r);
      ShowTvPopupMenu(window, (r.xLeft + r.xRight) / 2, (r.yBottom + r.yTop) / 2, d);
      return 1;
    }
    case IDC_CHANNELENTRY: channelEntry(d); return 0;
    case IDC_LEAVEDESKTOP: LeaveDesktopMode(d); return 0;
    case IDC_SIMPLE: simple(d, window); return 0;
    case IDC_LEVELUP: levelStep(d, +2); return 0;
    case IDC_LEVELDOWN: levelStep(d, -2); return 0;
    case IDC_MUTE: muteToggle(d); return 0;
    case IDC_VOLUMEKEY:
      // A muted volume cannot be stepped, so the key beeps instead of showing its bar.
      if (d->muted) {
        DosBeep(100, 100);
      } else {
        ShowLevel(d, 0);  // the band it erases first holds the bar
      }
      return 0;
    case IDC_NEXTCHANNEL: stepChannel(d, +1); return 0;
    case IDC_PREVIOUSCHANNEL: stepChannel(d, -1); return 0;
    case IDC_CONNECTOR: connector(d); return 0;
    case IDC_ASPECT: aspect(d); return 0;
    case IDC_SETTINGS: wpViewObject(d->self, 0, OPEN_SETTINGS, 0); return 0;
    // Posted, so the window handles the close after this command has returned.
    case IDC_CLOSE: WinPostMsg(window, WM_CLOSE, 0, 0); return 0;
    case IDC_FRAME: frame(d, window); return 0;
    case IDC_FLOAT: floatToggle(d); return 0;
    case IDC_SNAPSHOT:
      // The dialog answers the number it was given: the count stays as it is.
      d->snapshots = TakeSnapShot(d->client, d->helpInstance, d->deviceId, d->snapshots + 1,
                                  d->settings.snapshotPath) -
                     1;
      return 0;
    case IDC_FINETUNE: ShowFineTuneDialog(d->client, d->helpInstance, d->alias); return 0;
    case IDC_HELP:
    case IDC_GENERALHELP: ShowTvHelpPanel(d->helpInstance, IDH_GENERAL); return 0;
    case IDC_HELPINDEX: ShowTvHelpIndex(d->helpInstance); return 0;
    case IDC_USINGHELP: ShowTvUsingHelp(d->helpInstance); return 0;
    case IDC_KEYSHELP: ShowTvHelpPanel(d->helpInstance, IDH_KEYS); return 0;
    case IDC_PRODUCTINFO: ShowProductInfo(d->frame, kProductVersion); return 0;
  }
  // Everything else (the system menu's default size among them) goes to
  // the default procedures.
  MRESULT r = WinDefWindowProc(window, msg, mp1, mp2);
  r = WinDefSecondaryWindowProc(window, msg, mp1, mp2);
  return r;
}
