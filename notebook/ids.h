// Resource and control ids of the library: dialogs (one per page, the page's
// help panel has the same number), strings, bitmaps, the help tables and
// every control of the eight page templates. Where the Corvo build's page
// differs, its ids stand in the page's `corvo` namespace.
#pragma once
#include <cstdint>

namespace nb::ids {

// Dialogs and help panels; tab strings have the same numbers.
constexpr uint32_t kSetupDialog = 1000;
constexpr uint32_t kSourceDialog = 1100;
constexpr uint32_t kAlignDialog = 1200;
constexpr uint32_t kCroppingDialog = 1300;
constexpr uint32_t kVgaSyncDialog = 1400;
constexpr uint32_t kPreferencesDialog = 1500;
constexpr uint32_t kColourKeyDialog = 1600;
constexpr uint32_t kCaptureDialog = 1700;

// Strings beside the tab texts: the help library's name.
constexpr uint32_t kHelpFileString = 2020;
// The help table (window 1 -> subtable 2051, extended panel 2052).
constexpr uint32_t kHelpTable = 2050;
constexpr uint32_t kHelpSubtable = 2051;
constexpr uint32_t kExtendedHelpPanel = 2052;

// Button 20 of the Align, Cropping and VGA Sync pages.
constexpr uint32_t kFullScreenButton = 20;
// The full-screen frame's window id.
constexpr uint32_t kFullScreenWindow = 10;
// OK of the Setup page.
constexpr uint32_t kOkButton = 1;

namespace setup {
constexpr uint32_t kPreview = 1001;
constexpr uint32_t kProduct = 1002, kManufacturer = 1003, kVersion = 1004, kBoard = 1005,
                   kChip = 1006;
constexpr uint32_t kProductLabel = 1008, kManufacturerLabel = 1009, kVersionLabel = 1010,
                   kBoardLabel = 1011, kChipLabel = 1012;
constexpr uint32_t kProfiles = 1013;
constexpr uint32_t kHelp = 1007, kUndoAll = 1014, kReset = 1016;
namespace corvo {
constexpr uint32_t kProduct = 1002, kManufacturer = 1003, kVersion = 1004, kChip = 1005;
constexpr uint32_t kProductLabel = 1007, kManufacturerLabel = 1008, kVersionLabel = 1009,
                   kChipLabel = 1010;
constexpr uint32_t kProfiles = 1011;
constexpr uint32_t kHelp = 1006, kUndoAll = 1012;
constexpr uint32_t kSaa7151 = 1014, kSaa7191 = 1015;
}  // namespace corvo
}  // namespace setup

namespace source {
constexpr uint32_t kSourceGroup = 1103, kInput = 1104;
constexpr uint32_t kRegionGroup = 1105, kRegion = 1106;
constexpr uint32_t kFormatGroup = 1107, kFormat = 1108;
constexpr uint32_t kPreview = 1115;
constexpr uint32_t kFineTuneLabel = 1109, kFineTune = 1101;
constexpr uint32_t kHelp = 1102;
constexpr uint32_t kChannel = 1111, kChannelLabel = 1112;
constexpr uint32_t kFrequency = 1113, kFrequencyLabel = 1114;
}  // namespace source

namespace align {
constexpr uint32_t kWidthBar = 1201, kVScaleBar = 1202, kHScaleBar = 1203, kYOffsetBar = 1204,
                   kXOffsetBar = 1205;
constexpr uint32_t kYOffsetEntry = 1206, kXOffsetEntry = 1207, kVScaleEntry = 1208,
                   kHScaleEntry = 1209, kWidthEntry = 1210;
constexpr uint32_t kPreview = 1212, kHelp = 1213;
constexpr uint32_t kPositionGroup = 1214, kScalingGroup = 1215, kWidthGroup = 1216;
// Bitmaps of the icons beside the bars.
constexpr uint32_t kVScaleIcon = 1217, kHScaleIcon = 1218, kYOffsetIcon = 1219, kXOffsetIcon = 1220,
                   kWidthIcon = 1221;
namespace corvo {
constexpr uint32_t kVScaleBar = 1201, kHScaleBar = 1202, kYOffsetBar = 1203, kXOffsetBar = 1204;
constexpr uint32_t kYOffsetEntry = 1205, kXOffsetEntry = 1206, kVScaleEntry = 1207,
                   kHScaleEntry = 1208;
constexpr uint32_t kPreview = 1210, kHelp = 1211;
constexpr uint32_t kPositionGroup = 1212, kScalingGroup = 1213;
constexpr uint32_t kVScaleIcon = 1214, kHScaleIcon = 1215, kYOffsetIcon = 1216, kXOffsetIcon = 1217;
}  // namespace corvo
}  // namespace align

namespace cropping {
constexpr uint32_t kBottomBar = 1301, kRightBar = 1302, kLeftBar = 1303, kTopBar = 1304;
constexpr uint32_t kBottomLabel = 1305, kRightLabel = 1306, kLeftLabel = 1307, kTopLabel = 1308;
constexpr uint32_t kPreview = 1309, kDefault = 1310, kHelp = 1311;
}  // namespace cropping

namespace vgasync {
constexpr uint32_t kTrackingBar = 1401, kLockingBar = 1402, kDividerBar = 1403;
constexpr uint32_t kTrackingEntry = 1404, kLockingEntry = 1405, kDividerEntry = 1406;
constexpr uint32_t kVSync = 1407, kHSync = 1408, kInterlace = 1409;
constexpr uint32_t kDefault = 1410;
constexpr uint32_t kLeftFrame = 1411, kRightFrame = 1412;
constexpr uint32_t kEven = 1413, kOdd = 1414;
constexpr uint32_t kLeftSelect = 1415, kRightSelect = 1416;
constexpr uint32_t kHelp = 1417;
constexpr uint32_t kTrackingLabel = 1418, kLockingLabel = 1419, kDividerLabel = 1420;
constexpr uint32_t kParityGroup = 1424, kSettingsGroup = 1425, kSyncGroup = 1426;
namespace corvo {
constexpr uint32_t kSettingsGroup = 1401;
constexpr uint32_t kVSync = 1402, kHSync = 1403, kInterlace = 1404;
constexpr uint32_t kClockLabel = 1405;
constexpr uint32_t kQuarterVga = 1406, kThirdVga = 1407, kHalfVga = 1408, kVga = 1409;
constexpr uint32_t kSkew = 1410, kSkewLabel = 1411;
constexpr uint32_t kFrame = 1412, kHelp = 1413;
}  // namespace corvo
}  // namespace vgasync

namespace preferences {
constexpr uint32_t kHue = 1501, kContrast = 1502, kSaturation = 1503, kBrightness = 1504;
constexpr uint32_t kColourGroup = 1506;
constexpr uint32_t kHueLabel = 1507, kContrastLabel = 1508, kSaturationLabel = 1509,
                   kBrightnessLabel = 1510;
constexpr uint32_t kAudioGroup = 1511;
constexpr uint32_t kTreble = 1512, kBass = 1513, kRightVolume = 1514, kLeftVolume = 1515;
constexpr uint32_t kMute = 1516;
constexpr uint32_t kTrebleLabel = 1517, kBassLabel = 1518, kRightVolumeLabel = 1519,
                   kLeftVolumeLabel = 1520;
constexpr uint32_t kPreview = 1521, kHelp = 1522, kDefault = 1523;
namespace corvo {
constexpr uint32_t kVolume = 1516, kMute = 1518, kVolumeLabel = 1519;
constexpr uint32_t kPreview = 1520, kHelp = 1521, kDefault = 1522;
}  // namespace corvo
}  // namespace preferences

namespace colourkey {
constexpr uint32_t kPreview = 1601, kDefault = 1602, kHelp = 1603, kColours = 1604;
}  // namespace colourkey

namespace capture {
constexpr uint32_t kHue = 1701, kContrast = 1702, kSaturation = 1703, kBrightness = 1704;
constexpr uint32_t kHueValue = 1706, kContrastValue = 1707, kSaturationValue = 1708,
                   kBrightnessValue = 1709;
constexpr uint32_t kColourGroup = 1710;
constexpr uint32_t kHueLabel = 1711, kContrastLabel = 1712, kSaturationLabel = 1713,
                   kBrightnessLabel = 1714;
constexpr uint32_t kCaptureGroup = 1715;
constexpr uint32_t kCaptureContrast = 1716, kCaptureSaturation = 1717, kCaptureBrightness = 1718;
constexpr uint32_t kCaptureContrastValue = 1719, kCaptureSaturationValue = 1720,
                   kCaptureBrightnessValue = 1721;
constexpr uint32_t kCaptureContrastLabel = 1723, kCaptureSaturationLabel = 1724,
                   kCaptureBrightnessLabel = 1725;
constexpr uint32_t kPreview = 1726, kHelp = 1727, kDefault = 1728, kCapture = 1729, kStill = 1730;
namespace corvo {
constexpr uint32_t kPreview = 1715, kHelp = 1716, kDefault = 1717, kCapture = 1718, kStill = 1719;
}  // namespace corvo
}  // namespace capture

}  // namespace nb::ids
