#include "doom/engine/level/p_level.h"
#include "doom/engine/math/tables.h"
#include "doom/engine/render/r_main.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorla::doom::engine {

namespace {

constexpr Fixed unit(double units) { return Fixed(units * FIXED_ONE); }

}

TEST(RenderGeometry, ViewAngleToEachOctant)
{
    struct Case {
        double x, y;
        Angle expected;
    };
    // Exact directions land on the table's ends; the -1s come from the octant fold.
    Case const cases[] = {
        { 0, 0, 0 },
        { 10, 0, 0 },
        { 10, 10, 0x1FFFFFFF },
        { 0, 10, 0x3FFFFFFF },
        { -10, 10, 0x60000000 },
        { -10, 0, 0x7FFFFFFF },
        { -10, -10, 0x9FFFFFFF },
        { 0, -10, 0xC0000000 },
        { 10, -10, 0xE0000000 },
        // Along +y nearer than 512 fractional units the slope index saturates.
        { 0, 511.0 / 65536, 0x1FFFFFFF },
        { 0, 512.0 / 65536, 0x3FFFFFFF },
    };
    view_x = unit(100);
    view_y = unit(-50);
    for (Case const& c : cases)
        EXPECT_EQ(R_ViewAngleTo(view_x + unit(c.x), view_y + unit(c.y)), c.expected) << c.x << "," << c.y;

    // Between the axes the angle follows atan to within the table's step.
    Angle angle = R_AngleBetween(0, 0, unit(-30), unit(40));
    EXPECT_EQ(view_x, 0);
    EXPECT_NEAR(double(angle) / 4294967296.0 * 360.0, std::atan2(40.0, -30.0) * 180 / M_PI, 0.05);
}

TEST(RenderGeometry, DistanceIsEuclideanToTableAccuracy)
{
    view_x = unit(-7);
    view_y = unit(3);
    EXPECT_NEAR(R_ViewDistanceTo(unit(-7 + 300), unit(3 - 400)) / 65536.0, 500.0, 0.2);
    EXPECT_EQ(R_ViewDistanceTo(view_x, view_y), 0);
    EXPECT_NEAR(R_ViewDistanceTo(unit(-7), unit(3 + 64)) / 65536.0, 64.0, 0.01);
    // Coordinates far apart wrap rather than trap.
    view_x = INT32_MIN;
    EXPECT_GE(R_ViewDistanceTo(INT32_MAX, 0), 0);
}

TEST(RenderGeometry, SidesOfPartitions)
{
    struct Case {
        Node node;
        double x, y;
        int32_t side;
    };
    auto partition = [](double x, double y, double dx, double dy) {
        Node node {};
        node.x = unit(x), node.y = unit(y), node.dx = unit(dx), node.dy = unit(dy);
        return node;
    };
    Case const cases[] = {
        // Pointing north: the front is to the east.
        { partition(0, 0, 0, 64), 5, 0, 0 },
        { partition(0, 0, 0, 64), -5, 0, 1 },
        { partition(0, 0, 0, 64), 0, 0, 1 },
        { partition(0, 0, 0, -64), 5, 0, 1 },
        // Pointing east: the front is to the south.
        { partition(0, 0, 64, 0), 0, -5, 0 },
        { partition(0, 0, 64, 0), 0, 5, 1 },
        { partition(0, 0, -64, 0), 0, 5, 0 },
        // Diagonal, decided by the sign shortcut and by the products.
        { partition(0, 0, 64, 64), 10, -10, 0 },
        { partition(0, 0, 64, 64), -10, 10, 1 },
        { partition(0, 0, 64, 64), 20, 10, 0 },
        { partition(0, 0, 64, 64), 10, 20, 1 },
        { partition(0, 0, 64, 64), 10, 10, 1 },
    };
    for (Case const& c : cases) {
        EXPECT_EQ(R_NodeSide(unit(c.x), unit(c.y), &c.node), c.side) << c.x << "," << c.y;
        Vertex from { c.node.x, c.node.y };
        Vertex to { c.node.x + c.node.dx, c.node.y + c.node.dy };
        Seg seg {};
        seg.start_vertex = &from;
        seg.end_vertex = &to;
        EXPECT_EQ(R_SegSide(unit(c.x), unit(c.y), &seg), c.side);
    }
}

TEST(RenderGeometry, SubsectorAtFollowsTheTree)
{
    Subsector leaves[3] {};
    // The root (node 1) splits at x = 0, front east; its back child splits at y = 0, front south.
    Node tree[2] {};
    tree[0].dx = unit(64);
    tree[0].children[0] = NODE_SUBSECTOR | 1;
    tree[0].children[1] = NODE_SUBSECTOR | 2;
    tree[1].dy = unit(64);
    tree[1].children[0] = NODE_SUBSECTOR | 0;
    tree[1].children[1] = 0;
    subsectors = leaves;
    subsector_count = 3;
    nodes = tree;
    node_count = 2;
    EXPECT_EQ(R_SubsectorAt(unit(10), unit(10)), &leaves[0]);
    EXPECT_EQ(R_SubsectorAt(unit(-10), unit(-10)), &leaves[1]);
    EXPECT_EQ(R_SubsectorAt(unit(-10), unit(10)), &leaves[2]);
    // Without nodes every point is in subsector 0.
    node_count = 0;
    EXPECT_EQ(R_SubsectorAt(unit(-10), unit(10)), &leaves[0]);
    subsectors = nullptr;
    nodes = nullptr;
    subsector_count = 0;
}

}
