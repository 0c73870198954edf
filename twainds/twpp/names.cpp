// The name tables of the triplet log; a value without a name is written in decimal.
#include "names.h"

#include <algorithm>
#include <iterator>

namespace Twpp {

namespace {

struct entry {
  unsigned value;
  const char* name;
};

// The array size is deduced, so a table can grow without a count to update. The scan is linear and
// the first match wins, so a duplicate value further down would never show.
template <size_t N> std::string lookup(const entry (&table)[N], unsigned value) {
  for (const entry& e : table)
    if (e.value == value) return e.name;
  // Decimal even where the table is written in hex: DAT 0x204 is logged as "516".
  return std::to_string(value);
}

// Data groups are bit flags, but lookup compares the whole value: Control and Image together, 3,
// is logged as "3", not as two names.
const entry dgs[] = {{1, "Control"}, {2, "Image"}, {4, "Audio"}};
// States 1 and 2 have no entry and are logged as plain numbers.
const entry states[] = {{3, "Closed"}, {4, "Open"}, {5, "Enabled"}, {6, "XferReady"}, {7, "Xferring"}};
// Kept apart from the messages because the numbers overlap: 0x101 is ImageInfo here and XferReady
// there.
const entry dats[] = {
    {0, "Null"},           {1, "Capability"},        {2, "Event"},          {3, "Identity"},
    {4, "Parent"},         {5, "PendingXfers"},      {6, "SetupMemXfer"},   {7, "SetupFileXfer"},
    {8, "Status"},         {9, "UserInterface"},     {10, "XferGroup"},     {12, "CustomData"},
    {13, "DeviceEvent"},   {14, "FileSystem"},       {15, "PassThrough"},   {16, "Callback"},
    {17, "StatusUtf8"},    {18, "Callback2"},        {0x101, "ImageInfo"},  {0x102, "ImageLayout"},
    {0x103, "ImageMemXfer"}, {0x104, "ImageNativeXfer"}, {0x105, "ImageFileXfer"}, {0x106, "CieColor"},
    {0x107, "GrayResponse"}, {0x108, "RgbResponse"}, {0x109, "JpegCompression"}, {0x10A, "Palette8"},
    {0x10B, "ExtImageInfo"}, {0x10C, "Filter"},      {0x201, "AudioFileXfer"}, {0x202, "AudioInfo"},
    {0x203, "AudioNativeXfer"}, {0x401, "IccProfile"}, {0x402, "ImageMemFileXfer"}, {0x403, "EntryPoint"}};
// CustomBase matches 0x8000 alone; a custom message above it, such as 0x8001, is logged as
// "32769".
const entry msgs[] = {
    {0, "Null"},           {1, "Get"},              {2, "GetCurrent"},       {3, "GetDefault"},
    {4, "GetFirst"},       {5, "GetNext"},          {6, "Set"},              {7, "Reset"},
    {8, "QuerySupport"},   {9, "GetHelp"},          {10, "GetLabel"},        {11, "GetLabelEnum"},
    {12, "SetConstraint"}, {0x101, "XferReady"},    {0x102, "CloseDsReq"},   {0x103, "CloseDsOk"},
    {0x104, "DeviceEvent"}, {0x301, "OpenDsm"},     {0x302, "CloseDsm"},     {0x401, "OpenDs"},
    {0x402, "CloseDs"},    {0x403, "UserSelect"},   {0x501, "DisableDs"},    {0x502, "EnableDs"},
    {0x503, "EnableDsUiOnly"}, {0x601, "ProcessEvent"}, {0x701, "EndXfer"}, {0x702, "StopFeeder"},
    {0x801, "ChangeDir"},  {0x802, "CreateDir"},    {0x803, "Delete"},       {0x804, "FormatMedia"},
    {0x805, "GetClose"},   {0x806, "GetFirstFile"}, {0x807, "GetInfo"},      {0x808, "GetNextFile"},
    {0x809, "Rename"},     {0x80A, "Copy"},         {0x80B, "AutomaticCaptureDir"}, {0x901, "PassThrough"},
    {0x902, "RegisterCallback"}, {0xA01, "ResetAll"}, {0x8000, "CustomBase"}};
// Return codes and condition codes also overlap: 1 is Failure here and Bummer in the next table,
// so a code has to go through the function of its own kind.
const entry rcs[] = {{0, "Success"},    {1, "Failure"},          {2, "CheckStatus"},       {3, "Cancel"},
                     {4, "DsEvent"},    {5, "NotDsEvent"},       {6, "XferDone"},          {7, "EndOfList"},
                     {8, "InfoNotSupported"}, {9, "DataNotAvailable"}, {10, "Busy"},      {11, "ScannerLocked"}};
// The numbering has a gap: 7 and 8 have no entry and come out as "7" and "8".
const entry ccs[] = {{0, "Success"},          {1, "Bummer"},          {2, "LowMemory"},       {3, "NoDs"},
                     {4, "MaxConnections"},   {5, "OperationError"},  {6, "BadCap"},          {9, "BadProtocol"},
                     {10, "BadValue"},        {11, "SeqError"},       {12, "BadDest"},        {13, "CapUnsupported"},
                     {14, "CapBadOperation"}, {15, "CapSeqError"},    {16, "Denied"},         {17, "FileExists"},
                     {18, "FileNotFound"},    {19, "NotEmpty"},       {20, "PaperJam"},       {21, "PaperDoubleFeed"},
                     {22, "FileWriteError"},  {23, "CheckDeviceOnline"}, {24, "InterLock"},   {25, "DamagedCorner"},
                     {26, "FocusError"},      {27, "DocTooLight"},    {28, "DocTooDark"},     {29, "NoMedia"}};

}  // namespace

std::string dgName(TW_UINT32 dg) { return lookup(dgs, dg); }
std::string datName(TW_UINT16 dat) { return lookup(dats, dat); }
std::string msgName(TW_UINT16 msg) { return lookup(msgs, msg); }
std::string rcName(TW_UINT16 rc) { return lookup(rcs, rc); }
std::string ccName(TW_UINT16 cc) { return lookup(ccs, cc); }
std::string stateName(int state) {
  // A negative state skips the table, since the cast to unsigned would turn -1 into 4294967295 in
  // the log; this way it reads "-1".
  return state >= 0 ? lookup(states, static_cast<unsigned>(state)) : std::to_string(state);
}

}  // namespace Twpp
