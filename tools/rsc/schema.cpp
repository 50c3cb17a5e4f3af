/*
 * Holds the one table that ties source keywords to record types, property offsets and chains of
 * nested records. The encoder looks entries up by keyword and the printer by type, so both
 * directions follow the same description. Order in the table matters: properties are encoded and
 * printed in the order listed, and a record's chains are written in slot order. Both lookups
 * return pointers into a table that is built once and then stays constant.
 */
#include "tools/rsc/schema.h"

#include "window/definitions/definition_format.h"

namespace cantaro::rsc {
namespace {

namespace f = cantaro::window::format;

// Reordering an entry's properties changes the encoded bytes, since strings, fonts and other
// blocks are written in this order. The order of the entries themselves affects only the search.
const std::vector<RecordSpec>& Specs() {
  // Built on the first call and kept until the program ends, which is why callers may hold
  // pointers to entries and to their properties. Initialisation of a local static is also
  // thread-safe.
  static const std::vector<RecordSpec> kSpecs = [] {
    const PropertySpec attr{"attr", Kind::kInt, f::kAttributes};
    const PropertySpec field{"field", Kind::kInt, f::kField};
    // For records that keep their rectangle at the common place. `bound_rect` below has the same
    // source name but another offset, and serves the records that also take the shared `use`.
    // `list` is the exception, with the shared `use` and a rectangle offset of its own.
    const PropertySpec rect{"rect", Kind::kRect, f::kRectAt};
    const PropertySpec use{"use", Kind::kUse, f::kUseAt};
    const PropertySpec bound_rect{"rect", Kind::kRect, f::kBoundRectAt};
    // Shared by the header, footer, break, form and detail bands, so a change here reaches all
    // five.
    std::vector<PropertySpec> band_props = {attr,
                                            field,
                                            {"font", Kind::kFont, f::band::kFont},
                                            {"at", Kind::kPair, f::band::kX},
                                            {"size", Kind::kPair, f::band::kWidth}};
    // A detail band starts from a copy of the common properties, so its extra ones are encoded and
    // printed after them.
    std::vector<PropertySpec> detail_props = band_props;
    detail_props.push_back({"with_prior", Kind::kInt, f::band::kWithPrior});
    detail_props.push_back({"with_next", Kind::kInt, f::band::kWithNext});
    detail_props.push_back({"page_before", Kind::kInt, f::band::kPageBefore});
    detail_props.push_back({"page_after", Kind::kInt, f::band::kPageAfter});
    // The encoder presets the last two of these four words to -1, so leaving the property out is
    // not the same as writing four zeros.
    detail_props.push_back({"reserve", Kind::kWords4, f::band::kDetailReserved});
    // Child type 0 accepts any record type that no other slot of the parent names. Bands have just
    // this one slot, so the schema does not limit what may be nested in them.
    const std::vector<ChildSlot> band_children = {{0, f::band::kFirstControl}};

    // An entry gives keyword, type, properties and child slots. For kinds with several values the
    // offset is that of the first one, and the rest must follow directly in the record: `at` as a
    // kPair puts y 4 bytes after x, `range` as a kReal2 puts the high bound 8 bytes after the low
    // one, and `bevel` as a kWords3 steps by 2. An empty slot list makes the encoder refuse nested
    // records.
    return std::vector<RecordSpec>{
        {"window",
         f::kWindow,
         {attr,
          {"at", Kind::kPair, f::window::kX},
          {"size", Kind::kPair, f::window::kWidth},
          {"label", Kind::kString, f::window::kLabel},
          {"font", Kind::kFont, f::window::kFont},
          {"title", Kind::kString, f::window::kTitle},
          {"icon", Kind::kImage, f::window::kIcon},
          {"help", Kind::kString, f::window::kHelp},
          {"frame", Kind::kInt, f::window::kFrame},
          {"timer", Kind::kInt, f::window::kTimer},
          {"cursor", Kind::kImage, f::window::kCursor},
          {"status", Kind::kChain, f::window::kStatusBar}},
         {{f::kMenuBar, f::window::kMenuBar},
          {f::kToolBar, f::window::kToolBar},
          {0, f::window::kFirstControl}}},
        {"report",
         f::kReport,
         {attr,
          {"area", Kind::kRect, f::report::kX},
          {"label", Kind::kString, f::report::kLabel},
          {"font", Kind::kFont, f::report::kFont},
          {"title", Kind::kString, f::report::kTitle}},
         {{0, f::report::kFirstBand}}},
        {"header", f::kPageHeader, band_props, band_children},
        {"footer", f::kPageFooter, band_props, band_children},
        {"breakband", f::kBreakBand, band_props, band_children},
        {"formband", f::kFormBand, band_props, band_children},
        {"detail", f::kDetailBand, detail_props, band_children},
        {"string",
         f::kTextString,
         {attr,
          field,
          rect,
          {"use", Kind::kUse, f::text_string::kUse},
          {"text", Kind::kString, f::text_string::kText},
          {"font", Kind::kFont, f::text_string::kFont}},
         {}},
        {"vstring",
         f::kVariableString,
         {attr,
          field,
          use,
          bound_rect,
          {"picture", Kind::kString, f::variable_string::kPicture},
          {"font", Kind::kFont, f::variable_string::kFont},
          {"computed", Kind::kByte, f::variable_string::kComputed},
          {"reads", Kind::kUse, f::variable_string::kReadUse},
          {"bands", Kind::kChain, f::variable_string::kBands}},
         {}},
        {"prompt", f::kPrompt, {attr, field, rect, {"text", Kind::kString, f::prompt::kText}}, {}},
        {"entry",
         f::kEntry,
         {attr, field, use, bound_rect, {"picture", Kind::kString, f::entry::kPicture}},
         {}},
        {"text", f::kText, {attr, field, use, bound_rect}, {}},
        {"button",
         f::kButton,
         {attr,
          field,
          rect,
          {"message", Kind::kString, f::button::kMessage},
          {"tip", Kind::kString, f::button::kTooltip},
          {"text", Kind::kString, f::button::kText},
          {"icon", Kind::kImage, f::button::kIcon},
          {"action", Kind::kInt, f::button::kAction},
          {"flags", Kind::kByte, f::button::kFlags}},
         {}},
        {"image", f::kImage, {attr, field, rect, {"name", Kind::kImage, f::image::kName}}, {}},
        {"panel",
         f::kPanel,
         {attr, field, rect, {"bevel", Kind::kWords3, f::panel::kOuterBevel}},
         {}},
        {"line", f::kLine, {attr, field, rect, {"pen", Kind::kPen, f::shape::kPen}}, {}},
        {"box", f::kBox, {attr, field, rect, {"pen", Kind::kPen, f::shape::kPen}}, {}},
        {"group",
         f::kGroup,
         {attr, field, rect, {"caption", Kind::kString, f::group::kCaption}},
         {{0, f::group::kFirstChild}}},
        {"option",
         f::kOption,
         {attr, field, use, bound_rect, {"caption", Kind::kString, f::option::kCaption}},
         {{0, f::option::kFirstRadio}}},
        {"radio",
         f::kRadio,
         {attr,
          field,
          rect,
          {"text", Kind::kString, f::radio::kText},
          {"value", Kind::kString, f::radio::kValue}},
         {}},
        {"spin",
         f::kSpin,
         {attr,
          field,
          use,
          bound_rect,
          {"message", Kind::kString, f::spin::kMessage},
          {"picture", Kind::kString, f::spin::kPicture},
          {"range", Kind::kReal2, f::spin::kLow},
          {"step", Kind::kReal, f::spin::kStep}},
         {}},
        {"list",
         f::kList,
         {attr,
          field,
          use,
          {"format", Kind::kString, f::list::kFormat},
          {"rect", Kind::kRect, f::list::kRect},
          {"message", Kind::kString, f::list::kMessage},
          {"drop", Kind::kByte, f::list::kDrop},
          {"source", Kind::kUse, f::list::kSource},
          {"colour", Kind::kInt, f::list::kColour}},
         {}},
        {"progress",
         f::kProgress,
         {attr, field, use, bound_rect, {"range", Kind::kReal2, f::progress::kLow}},
         {}},
        {"sheet", f::kSheet, {attr, field, use, bound_rect}, {{f::kTab, f::sheet::kFirstTab}}},
        {"tab",
         f::kTab,
         {attr, field, {"text", Kind::kString, f::tab::kText}},
         {{0, f::tab::kFirstChild}}},
        {"menubar", f::kMenuBar, {attr}, {{f::kMenu, f::menubar::kFirstMenu}}},
        {"menu",
         f::kMenu,
         {attr,
          field,
          {"text", Kind::kString, f::menu::kText},
          {"message", Kind::kString, f::menu::kMessage},
          {"action", Kind::kInt, f::menu::kAction}},
         {{0, f::menu::kFirstItem}}},
        {"item",
         f::kItem,
         {attr,
          field,
          {"use", Kind::kUse, f::menu::kUse},
          {"text", Kind::kString, f::menu::kText},
          {"message", Kind::kString, f::menu::kMessage},
          {"action", Kind::kInt, f::menu::kAction}},
         {}},
        {"toolbar",
         f::kToolBar,
         {attr, {"size", Kind::kPair, f::toolbar::kWidth}},
         {{0, f::toolbar::kFirstControl}}},
    };
  }();
  return kSpecs;
}

}  // namespace

// Compares the exact spelling, including case, and returns null when nothing matches. `raw` has no
// entry, so callers have to handle that keyword themselves.
const RecordSpec* FindSpecByKeyword(const std::string& keyword) {
  for (const RecordSpec& spec : Specs())
    if (keyword == spec.keyword) return &spec;
  return nullptr;
}

// Null means the type has no source keyword, and the printer then falls back to the `raw` form.
// Types must be unique in the table, because the first match is returned.
const RecordSpec* FindSpecByType(uint8_t type) {
  for (const RecordSpec& spec : Specs())
    if (spec.type == type) return &spec;
  return nullptr;
}

}  // namespace cantaro::rsc
