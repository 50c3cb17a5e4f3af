// Property numbers: 16-bit numbers naming attributes of windows and controls.
//
// Numbers from 0x7000 address arrays: up to 0x7CFF the element index (1-based) is added
// to the number (number + index - 1); from 0x7D00 the index travels beside the number.
#pragma once

namespace cantaro::window::prop {

inline constexpr int kText = 0x7C00;
inline constexpr int kType = 0x7C01;
inline constexpr int kXPos = 0x7C02;
inline constexpr int kYPos = 0x7C03;
inline constexpr int kWidth = 0x7C04;
inline constexpr int kHeight = 0x7C05;
inline constexpr int kRangeLow = 0x7C14;
inline constexpr int kRangeHigh = 0x7C15;
inline constexpr int kCursor = 0x7C5D;
inline constexpr int kDisable = 0x7C5F;
inline constexpr int kFill = 0x7C61;
inline constexpr int kHide = 0x7C65;
inline constexpr int kHelpId = 0x7C66;
inline constexpr int kHScroll = 0x7C67;
inline constexpr int kIcon = 0x7C68;
inline constexpr int kMessage = 0x7C73;
inline constexpr int kTimer = 0x7C86;
inline constexpr int kVScroll = 0x7C8B;
inline constexpr int kItems = 0x7C8E;
inline constexpr int kSelected = 0x7C8F;
inline constexpr int kAcceptAll = 0x7C9A;
inline constexpr int kVScrollPos = 0x7C9E;
inline constexpr int kMinWidth = 0x7CAD;
inline constexpr int kMinHeight = 0x7CAE;
inline constexpr int kMaxWidth = 0x7CAF;  // images: the picture's width
inline constexpr int kMaxHeight = 0x7CB0;
inline constexpr int kFontName = 0x7CFA;  // boxes: the frame colour
inline constexpr int kFontSize = 0x7CFB;
inline constexpr int kFontColour = 0x7CFC;
inline constexpr int kArrayBase = 0x7000;
inline constexpr int kIndexedBase = 0x7D00;  // from here the index travels beside it
inline constexpr int kStatusText = 0x7D01;
inline constexpr int kAlertKey = 0x7D06;

}  // namespace cantaro::window::prop
