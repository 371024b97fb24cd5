// Layout rules every dialog template keeps: unique ids, every control on the dialog and inside
// the frame it belongs to, no two controls on top of each other, and room for every text at the
// template's own font (text_fit.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "resources/dialog_template.h"
#include "resources/ids.h"
#include "text_fit.h"

namespace merix::ui {
namespace {

// Lines and frames. Two of these may overlap freely, but a line is still checked against an
// ordinary control; only a group box is exempt from every overlap check.
bool isDecoration(const ControlTemplate& c) {
    return c.kind == ControlKind::groupBox || c.kind == ControlKind::etchedLine ||
           c.kind == ControlKind::verticalLine;
}

// The comparisons are strict, so rectangles that merely share an edge do not intersect: one from x
// 10 with width 20 ends at 30, and a neighbour starting at 30 passes because 30 < 30 is false.
bool intersects(const DialogRect& a, const DialogRect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

// Edges count as inside here, so a control may touch its frame's border, and a rectangle contains
// itself.
bool contains(const DialogRect& outer, const DialogRect& inner) {
    return inner.x >= outer.x && inner.y >= outer.y &&
           inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

// The position is part of the message because controls with the shared kNoId cannot be told apart
// by id.
std::string describe(const DialogTemplate& d, const ControlTemplate& c) {
    return "dialog " + std::to_string(d.id) + " control " + std::to_string(c.id) + " at " +
           std::to_string(c.rect.x) + "," + std::to_string(c.rect.y);
}

// The list is compared whole, so a dialog added, removed or moved in dialogTemplates() needs the
// same change here. The lookup is compared by pointer: it has to return the very template the list
// holds, not an equal copy.
TEST(DialogTemplates, EveryDialogIsThereOnceInIdOrder) {
    std::vector<int> ids;
    for (const DialogTemplate* d : dialogTemplates()) {
        ids.push_back(d->id);
        EXPECT_EQ(findDialogTemplate(d->id), d);
        EXPECT_FALSE(d->caption.empty()) << d->id;
        EXPECT_FALSE(d->controls.empty()) << d->id;
    }
    EXPECT_EQ(ids, (std::vector<int>{100, 102, 129, 138, 160, 163, 165}));
    // 101 lies between two ids in use, so the lookup has to match exactly rather than return a
    // neighbour.
    EXPECT_EQ(findDialogTemplate(101), nullptr);
}

TEST(DialogTemplates, IdsAreUniqueExceptTheSharedNone) {
    for (const DialogTemplate* d : dialogTemplates()) {
        // The set starts afresh for each dialog, since an id may return in another one: 1077
        // belongs to both 138 and 160.
        std::set<int> seen;
        for (const ControlTemplate& c : d->controls) {
            if (c.id != kNoId) {
                EXPECT_TRUE(seen.insert(c.id).second) << describe(*d, c);
            }
        }
    }
}

TEST(DialogTemplates, EveryControlLiesOnTheDialog) {
    for (const DialogTemplate* d : dialogTemplates()) {
        // Control positions count from the dialog's own corner, hence the origin 0,0.
        const DialogRect dialog{0, 0, d->width, d->height};
        for (const ControlTemplate& c : d->controls) {
            // A zero or negative size has to be caught separately, because such a rectangle can
            // still pass the containment check below.
            EXPECT_GT(c.rect.width, 0) << describe(*d, c);
            EXPECT_GT(c.rect.height, 0) << describe(*d, c);
            EXPECT_TRUE(contains(dialog, occupiedRect(c))) << describe(*d, c);
        }
    }
}

TEST(DialogTemplates, NoControlCoversAnother) {
    for (const DialogTemplate* d : dialogTemplates()) {
        const auto& cs = d->controls;
        for (std::size_t i = 0; i < cs.size(); ++i) {
            // Starting at i + 1 visits each pair once and never compares a control with itself.
            for (std::size_t j = i + 1; j < cs.size(); ++j) {
                const ControlTemplate& a = cs[i];
                const ControlTemplate& b = cs[j];
                // Frames may hold anything and lines may cross each other or a frame; controls of
                // two areas that take turns share their place.
                if ((isDecoration(a) && isDecoration(b)) ||
                    (a.kind == ControlKind::groupBox || b.kind == ControlKind::groupBox))
                    continue;
                // Only two controls of different switching areas are let off. One that is always
                // shown has to stay clear of the controls of every area.
                if (a.area != kAlwaysShown && b.area != kAlwaysShown && a.area != b.area)
                    continue;
                EXPECT_FALSE(intersects(occupiedRect(a), occupiedRect(b)))
                    << describe(*d, a) << " and " << describe(*d, b);
            }
        }
    }
}

// A control may lie wholly inside a frame or wholly outside it. With a frame from x 32 and width
// 92, which ends at 124, a control starting at 124 is outside, while one from 120 to 130
// intersects without being contained and fails.
TEST(DialogTemplates, NoControlStraddlesAFrame) {
    for (const DialogTemplate* d : dialogTemplates()) {
        for (const ControlTemplate& frame : d->controls) {
            if (frame.kind != ControlKind::groupBox)
                continue;
            for (const ControlTemplate& c : d->controls) {
                if (isDecoration(c))
                    continue;
                const DialogRect r = occupiedRect(c);
                EXPECT_TRUE(!intersects(frame.rect, r) || contains(frame.rect, r))
                    << describe(*d, c) << " crosses frame " << describe(*d, frame);
            }
        }
    }
}

TEST(DialogTemplates, EveryTextFitsItsBoxAtTheTemplateFont) {
    for (const DialogTemplate* d : dialogTemplates()) {
        for (const ControlTemplate& c : d->controls) {
            if (!c.text.empty()) {
                EXPECT_TRUE(test::textFits(c.text, c, d->font)) << describe(*d, c) << " " << c.text;
            }
        }
    }
}

// One row ties a frame to the controls expected inside it. The frame is found by its exact
// rectangle, so moving or resizing it in the template means changing the row too.
struct FrameMembers {
    int dialogId;
    DialogRect frame;
    std::vector<int> ids;
};

// The frame each group of controls belongs to.
const std::vector<FrameMembers>& frameMembers() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<FrameMembers> members{
        {102,
         {32, 65, 92, 153},
         {1024, 1021, 1025, 1022, 1192, 1169, 1026, 1023, 1193, 1102, 1003}},
        {102, {32, 222, 92, 94}, {1107, 1005}},
        {102, {129, 65, 193, 58}, {1195, 1196, 1197, 1198, 1103, 1104, 1105, 1106}},
        {102,
         {129, 126, 193, 190},
         {1031, 1032, 1033, 1034, 1035, 1036, 1037, 1038, 1093, 1094, 1095, 1096, 1097, 1098, 1099,
          1100, 1006}},
        {102, {327, 65, 107, 89}, {1039, 1044, 1040, 1163, 1041, 1164, 1043, 1165}},
        {102, {327, 157, 107, 159}, {1199, 1115, 1200, 1114, 1190, 1071, 1072, 1020}},
        {129, {35, 52, 159, 311}, {1055, 1056, 1057, 1058, 1049, 1047, 1046, 1048}},
        {129, {320, 52, 159, 311}, {1060, 1061, 1062, 1064, 1053, 1051, 1050, 1052}},
        {138, {35, 42, 146, 180}, {1201, 1074, 1202, 1078, 1203, 1079, 1204, 1077, 1205, 1179}},
        {138,
         {35, 221, 447, 66},
         {1153, 1081, 1173, 1156, 1091, 1174, 1154, 1083, 1177, 1157, 1082, 1178, 1155, 1087,
          1175, 1158, 1086, 1176, 1159, 1084, 1064, 1141, 1140, 1139, 1138, 1137, 1136, 1135,
          1134, 1127, 1117, 1118, 1119, 1120, 1121, 1122, 1123, 1124, 1125, 1130, 1128, 1129,
          1126, 1131, 1132, 1133, 1143, 1144, 1145, 1146, 1147, 1148, 1149, 1150, 1151, 1152}},
        {160, {27, 47, 189, 65}, {1206, 1077, 1207, 1112, 1208, 1113}},
        {163, {15, 58, 247, 48}, {1170, 1171, 1390}},
        {165, {10, 32, 210, 88}, {1185, 1054}},
    };
    return members;
}

// Complements the straddling test, which accepts a control lying entirely outside its frame; here
// each listed control has to be inside.
TEST(DialogTemplates, ControlsSitInTheFramesTheyBelongTo) {
    for (const FrameMembers& m : frameMembers()) {
        const DialogTemplate* d = findDialogTemplate(m.dialogId);
        ASSERT_NE(d, nullptr) << m.dialogId;
        bool frameFound = false;
        for (const ControlTemplate& c : d->controls)
            frameFound |= c.kind == ControlKind::groupBox && c.rect == m.frame;
        EXPECT_TRUE(frameFound) << "dialog " << m.dialogId << " frame at " << m.frame.x << ","
                                << m.frame.y;
        for (int id : m.ids) {
            const ControlTemplate* c = findControl(*d, id);
            // Stops the test before a missing control is dereferenced, so the remaining ids and
            // rows go unchecked until it is found.
            ASSERT_NE(c, nullptr) << "dialog " << m.dialogId << " control " << id;
            EXPECT_TRUE(contains(m.frame, occupiedRect(*c))) << describe(*d, *c);
        }
    }
}

// The I/O dialog builds each input's panel at run time in pixels of its client area (captions
// from x 310, value controls to x 470, four rows from the panel's top y0 to y0 + 95); each panel
// must land inside its frame at the template font's base units, clear of the frame's lines (two
// pixels thick).
TEST(DialogTemplates, InputPanelsLandInsideTheirFrames) {
    const DialogTemplate& d = *findDialogTemplate(dialog_id::kIoAssign);
    std::vector<DialogRect> frames;
    for (const ControlTemplate& c : d.controls) {
        // The frames are collected in template order, which has to match the order of the panel
        // tops below, as frame k is compared with panel k.
        if (c.kind == ControlKind::groupBox && c.id == kNoId)
            frames.push_back(c.rect);
    }
    // The loop indexes four frames, so any other count has to end the test here.
    ASSERT_EQ(frames.size(), 4u);
    const PixelsPerUnit unit = pixelsPerUnit(d.font);
    const int panelTop[4] = {100, 215, 330, 440};
    for (int k = 0; k < 4; ++k) {
        const DialogRect& f = frames[k];
        EXPECT_LE(f.x * unit.x, 310) << k;
        EXPECT_GE((f.x + f.width) * unit.x - 2, 470) << k;
        EXPECT_LE(f.y * unit.y, panelTop[k]) << k;
        // The bottom line takes the frame's last two pixels: the first panel ends at 100 + 95 =
        // 195, so its frame has to reach at least 197.
        EXPECT_GE((f.y + f.height) * unit.y - 2, panelTop[k] + 95) << k;
        // And no fixed control of the dialog sits where the panel goes.
        const DialogRect panel{
            static_cast<int>(310 / unit.x), static_cast<int>(panelTop[k] / unit.y),
            static_cast<int>(160 / unit.x) + 1, static_cast<int>(95 / unit.y) + 1};
        // The panel is now in dialog units, with the position rounded down and the size raised by
        // one. At 1.5 pixels per unit, top 100 becomes 66 and height 95 becomes 64, covering
        // pixels 99 to 195.
        for (const ControlTemplate& c : d.controls) {
            if (c.kind != ControlKind::groupBox) {
                EXPECT_FALSE(intersects(panel, occupiedRect(c))) << describe(d, c);
            }
        }
    }
}

TEST(DialogTemplates, FontsGiveTheirFixedBaseUnits) {
    const FontSpec songTi{"宋体", 9};
    const FontSpec shellDlg{"MS Shell Dlg", 8};
    // Exact comparison of doubles works because 1.5 and 1.625 have exact binary forms.
    EXPECT_EQ(pixelsPerUnit(songTi).x, 1.5);
    EXPECT_EQ(pixelsPerUnit(songTi).y, 1.5);
    EXPECT_EQ(pixelsPerUnit(shellDlg).x, 1.5);
    EXPECT_EQ(pixelsPerUnit(shellDlg).y, 1.625);
    for (const DialogTemplate* d : dialogTemplates())
        EXPECT_TRUE(d->font.face == songTi.face || d->font.face == shellDlg.face) << d->id;
}

// The template height of 67 would otherwise count as covered, and controls placed below the closed
// list would be reported as overlapping.
TEST(DialogTemplates, DropDownListsOccupyOnlyTheirClosedHeight) {
    const ControlTemplate list{1, ControlKind::dropDownList, {10, 20, 80, 67}, {}};
    EXPECT_EQ(occupiedRect(list), (DialogRect{10, 20, 80, kClosedDropDownHeight}));
    // Same rectangle, different kind: a list box keeps its full height.
    const ControlTemplate box{2, ControlKind::listBox, {10, 20, 80, 67}, {}};
    EXPECT_EQ(occupiedRect(box), box.rect);
}

}  // namespace
}  // namespace merix::ui
