#include "RectangleUnion.h"
#include "SoftwareRendererState.h"
#include "SolidFill.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <limits>

namespace family
{
namespace
{
    // The table's units: 256 to a device pixel, across and down.
    constexpr int unit = 256;

    // One rectangle in the table's units, as the renderer scan-converts a rectangle of a path:
    // each vertical edge at its transformed x truncated, its rows from the transformed y's
    // rounded, both held to the clip.
    struct Span
    {
        int left, right;
        std::int64_t top, bottom;
    };

    std::int64_t scaledY (float y)
    {
        return static_cast<std::int64_t> (y * 256.0f + (y >= 0 ? 0.5f : -0.5f));
    }

    int scaledX (float x, std::int64_t leftLimit, std::int64_t rightLimit)
    {
        const double start = 256.0f * x;
        return static_cast<int> (juce::jlimit (leftLimit, rightLimit - 1, static_cast<std::int64_t> (start)));
    }

    // The renderer's levels for one row: each distinct x where an edge lies, with the coverage
    // from there on (the sum of the windings that reach it, at most 255). Points where the
    // coverage stays 0 or 255 draw nothing different and are left out; a point where a partial
    // coverage stays the same is kept, because the renderer draws the pixel at a point alone.
    class RowLevels
    {
    public:
        using Point = LevelPoint;

        void start()  { points.clear(); pending = false; sum = 0; last = 0; }

        // Edges must arrive in order of x.
        void edge (int x, int winding)
        {
            if (pending && x != at)
                close();

            at = x;
            pending = true;
            sum += winding;
        }

        const std::vector<Point>& finish()
        {
            if (pending)
                close();

            return points;
        }

    private:
        void close()
        {
            const int coverage = std::min (std::abs (sum), unit - 1);

            if (coverage != last || (coverage != 0 && coverage != unit - 1))
                points.push_back ({ at, coverage });

            last = coverage;
            pending = false;
        }

        std::vector<Point> points;
        bool pending = false;
        int at = 0, sum = 0, last = 0;
    };

    // A band of rows, filled as they are (the points are those the renderer's table would
    // hold once sorted and summed) where the clip allows, else handed to the renderer as one
    // table: each span of a row becomes a rectangle inside that row whose height in the
    // table's units is its coverage, which the renderer's table for rectangles turns back into
    // exactly that level.
    class Band
    {
    public:
        explicit Band (SoftwareRendererState& s) : state (s)  { list.ensureStorageAllocated (limit); }

        void addRow (int row, const std::vector<RowLevels::Point>& rowPoints)
        {
            rows.emplace_back (row, points.size());
            points.insert (points.end(), rowPoints.begin(), rowPoints.end());
            spans += (int) std::count_if (rowPoints.begin(), rowPoints.end(), [] (const auto& p) { return p.level > 0; });

            // Whole rows only: a row split over two tables would be drawn twice where they meet.
            if (spans >= limit)
                flush();
        }

        void flush()
        {
            if (! fillSolid (state, rows, points))
            {
                for (size_t r = 0; r < rows.size(); ++r)
                {
                    const auto last = r + 1 < rows.size() ? rows[r + 1].second : points.size();
                    for (auto i = rows[r].second; i + 1 < last; ++i)
                        if (points[i].level > 0)
                            list.addWithoutMerging ({ (float) points[i].x / (float) unit, (float) rows[r].first,
                                                      (float) (points[i + 1].x - points[i].x) / (float) unit,
                                                      (float) points[i].level / (float) unit });
                }

                if (! list.isEmpty())
                    fillSolid (state, juce::EdgeTable (list));
            }

            list.clear();
            rows.clear();
            points.clear();
            spans = 0;
        }

    private:
        // The table holds room for every rectangle in every row, so bands stay small.
        static constexpr int limit = 96;
        SoftwareRendererState& state;
        std::vector<std::pair<int, size_t>> rows;
        std::vector<LevelPoint> points;
        int spans = 0;
        juce::RectangleList<float> list;
    };
}

bool fillRectangleUnion (juce::Graphics& g, const std::vector<juce::Rectangle<float>>& rectangles)
{
    auto* state = softwareRendererState (g);
    if (state == nullptr)
        return false;

    // The transform the renderer would flatten the path through (the path's own is none).
    const auto t = state->transform.getTransformWith ({});
    if (t.mat01 != 0.0f || t.mat10 != 0.0f || ! (t.mat00 > 0.0f) || ! (t.mat11 > 0.0f))
        return false;

    if (rectangles.empty() || state->clip == nullptr)
        return true;

    // The path's bounds as the path keeps them; it is drawn only where they meet the clip.
    float xMin = rectangles.front().getX(), xMax = rectangles.front().getRight();
    float yMin = rectangles.front().getY(), yMax = rectangles.front().getBottom();
    for (const auto& r : rectangles)
    {
        xMin = std::min (xMin, r.getX());
        xMax = std::max (xMax, r.getRight());
        yMin = std::min (yMin, r.getY());
        yMax = std::max (yMax, r.getBottom());
    }

    const auto clip = state->clip->getClipBounds();
    const juce::Rectangle<float> bounds (xMin, yMin, xMax - xMin, yMax - yMin);
    if (! bounds.transformedBy (t).getSmallestIntegerContainer().intersects (clip))
        return true;

    const auto leftLimit = (std::int64_t) unit * clip.getX(), rightLimit = (std::int64_t) unit * clip.getRight();
    const auto topLimit = (std::int64_t) unit * clip.getY(), heightLimit = (std::int64_t) unit * clip.getHeight();

    std::vector<Span> spans;
    spans.reserve (rectangles.size());
    std::int64_t first = heightLimit, last = 0;

    for (const auto& r : rectangles)
    {
        // The corners the path's vertical edges join, through the same arithmetic.
        float leftX = r.getX(), topY = r.getY(), rightX = r.getRight(), bottomY = r.getBottom();
        t.transformPoint (leftX, topY);
        t.transformPoint (rightX, bottomY);

        const auto top = std::max<std::int64_t> (scaledY (topY) - topLimit, 0);
        const auto bottom = std::min (scaledY (bottomY) - topLimit, heightLimit);
        if (top >= bottom)
            continue;

        spans.push_back ({ scaledX (leftX, leftLimit, rightLimit), scaledX (rightX, leftLimit, rightLimit), top, bottom });
        first = std::min (first, top);
        last = std::max (last, bottom);
    }

    const auto byLeft = [] (const Span& a, const Span& b) { return a.left < b.left; };
    if (! std::is_sorted (spans.begin(), spans.end(), byLeft))
        std::stable_sort (spans.begin(), spans.end(), byLeft);

    // The rectangles in order of their first row (left to right within a row), so that each row
    // visits only those that reach it: caps of a pixel or two, bars that end higher up.
    std::vector<int> byFirstRow ((size_t) spans.size());
    for (size_t i = 0; i < spans.size(); ++i)
        byFirstRow[i] = (int) i;
    std::stable_sort (byFirstRow.begin(), byFirstRow.end(), [&] (int a, int b)
    {
        return spans[(size_t) a].top / unit < spans[(size_t) b].top / unit;
    });
    std::vector<int> active, arriving, merged;
    size_t next = 0;

    RowLevels levels;
    Band band (*state);
    // Right edges of partly covering rectangles still to come in the row, in order of x; and
    // where the run of rectangles that cover the row fully ends (their edges inside the run
    // change nothing: the coverage there is full whatever else lies under it).
    std::vector<std::pair<int, int>> ends;
    constexpr int noRun = std::numeric_limits<int>::min();

    for (auto row = first / unit; row * unit < last; ++row)
    {
        const auto rowTop = row * unit, rowBottom = rowTop + unit;

        active.erase (std::remove_if (active.begin(), active.end(), [&] (int i) { return spans[(size_t) i].bottom <= rowTop; }),
                      active.end());
        arriving.clear();
        while (next < byFirstRow.size() && spans[(size_t) byFirstRow[next]].top < rowBottom)
            arriving.push_back (byFirstRow[next++]);
        if (! arriving.empty())
        {
            merged.clear();
            std::merge (active.begin(), active.end(), arriving.begin(), arriving.end(), std::back_inserter (merged),
                        [&] (int a, int b) { return spans[(size_t) a].left < spans[(size_t) b].left; });
            std::swap (active, merged);
        }

        if (active.empty())
            continue;

        levels.start();
        ends.clear();
        int runEnd = noRun;

        // The edges before x, in order; the run's end is an edge too.
        auto passEdgesBefore = [&] (int x)
        {
            for (;;)
            {
                const bool endOfRun = runEnd != noRun && runEnd < x && (ends.empty() || runEnd <= ends.front().first);
                if (endOfRun)
                {
                    levels.edge (runEnd, -unit);
                    runEnd = noRun;
                }
                else if (! ends.empty() && ends.front().first <= x)
                {
                    levels.edge (ends.front().first, -ends.front().second);
                    ends.erase (ends.begin());
                }
                else
                {
                    return;
                }
            }
        };

        for (const int i : active)
        {
            const auto& s = spans[(size_t) i];
            const int winding = (int) (std::min (s.bottom, rowBottom) - std::max (s.top, rowTop));
            passEdgesBefore (s.left);

            if (winding == unit)
            {
                if (runEnd == noRun)
                    levels.edge (s.left, unit);
                runEnd = std::max (runEnd, s.right);
            }
            else
            {
                levels.edge (s.left, winding);
                ends.insert (std::upper_bound (ends.begin(), ends.end(), std::make_pair (s.right, winding)), { s.right, winding });
            }
        }

        passEdgesBefore (std::numeric_limits<int>::max());

        band.addRow ((int) (row + topLimit / unit), levels.finish());
    }

    band.flush();
    return true;
}
}
