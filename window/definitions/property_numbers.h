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
inline constexpr int kScrolledPicture = 0x7C63;  // flag, attribute 0x2000 (images: scrolled)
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

// The printer object (target window -1): the process-wide printer settings that every
// later report prints with (window/engine/engine_printer.h).
//
//   number  name                meaning                                       direction
//   0x7C00  kText               the printer's name; empty: printing to a file get, set
//   0x7B00  kPrinterCopies      copies (a set below 1 gives 1)                get, set
//   0x7B01  kPrinterCollate     collated copies (flag)                        get, set
//   0x7B02  kPrinterLandscape   landscape orientation (flag)                  get, set
//   0x7B03  kPrinterPaper       the paper's name ("A4", "Letter")            get, set
//   0x7B04  kPrinterOutputFile  the file printed to; empty: the printer       get, set
//   0x7B05  kPrinterResolution  pixels per inch of the printer; 0: not known  get
//
// Setting the name of a printer that is not installed gives printing to a file (the
// name then reads as empty).
inline constexpr int kPrinterCopies = 0x7B00;
inline constexpr int kPrinterCollate = 0x7B01;
inline constexpr int kPrinterLandscape = 0x7B02;
inline constexpr int kPrinterPaper = 0x7B03;
inline constexpr int kPrinterOutputFile = 0x7B04;
inline constexpr int kPrinterResolution = 0x7B05;

// The system object (target window -4): the engine's process-wide state.
//
//   number  name                meaning                                       direction
//   0x7C00  kText               the application frame's title ("" without)   get, set
//   0x7D01  kStatusText         the frame's status-bar zone n (array)         get, set
//   0x7B10  kSystemThread       the calling thread's number (THREAD())        get
//   0x7B11  kSystemThreads      procedure threads running                     get
//   0x7B12  kSystemModal        the modal count (windows holding the program  get
//                               modal); 0: not modal
//   0x7B13  kSystemFrameOpen    1 while the application frame is open         get
//
// As on controls, a number an object does not know, and a set of a get-only number,
// read as an empty value / are ignored. Numbers 0x7B00 to 0x7B1F are these objects' own:
// windows and controls do not know them.
inline constexpr int kSystemThread = 0x7B10;
inline constexpr int kSystemThreads = 0x7B11;
inline constexpr int kSystemModal = 0x7B12;
inline constexpr int kSystemFrameOpen = 0x7B13;

}  // namespace cantaro::window::prop
