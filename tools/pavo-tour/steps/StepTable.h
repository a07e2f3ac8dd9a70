#pragma once
// A group's steps as a table: each row a step's name and the function that does it, run in
// order by the tour's driver (or the harness in a group's tests). What the steps of a group
// hand on to each other lives in a state of the group's own; moves several steps make are
// helpers beside the table, not rows.
//
//   template <typename Tour>
//   bool messagesTourSteps(Tour& tour)
//   {
//       static constexpr TourStep<Tour, MessagesState> steps[] = {
//           {"messages-centre", &centre<Tour>},
//           {"messages-carousel", &carousel<Tour>},
//       };
//       MessagesState state;
//       return runTourSteps(tour, state, steps);
//   }
//
// A row marked `StopsGroup` ends the group when it fails: the steps after it need what it
// does (a screen opened, a sign-in). A row with a `runs` condition is run only when that
// condition holds for the state (a branch the steps before chose); a row not run is not a
// step of this tour and is not counted.
#include <QString>

#include <cstddef>

enum class OnFailure { GoOn, StopsGroup };

template <typename Tour, typename State>
struct TourStep {
    const char* name;
    bool (*body)(Tour& tour, State& state, QString* why);
    OnFailure onFailure = OnFailure::GoOn;
    bool (*runs)(const State& state) = nullptr;
};

// Whether the driver only lists the steps (TourDriver::listsOnly): then every row is taken,
// whatever its condition says.
template <typename Tour>
bool listsOnly(const Tour& tour)
{
    if constexpr (requires { tour.listsOnly(); })
        return tour.listsOnly();
    else
        return false;
}

// Runs the rows in order; false when a row failed (and the rows after a failed StopsGroup
// row were not run).
template <typename Tour, typename State, std::size_t N>
bool runTourSteps(Tour& tour, State& state, const TourStep<Tour, State> (&steps)[N])
{
    bool ok = true;
    for (const TourStep<Tour, State>& row : steps) {
        if (row.runs && !listsOnly(tour) && !row.runs(state))
            continue;
        const bool passed = tour.step(QString::fromUtf8(row.name), [&](QString* why) { return row.body(tour, state, why); });
        ok &= passed;
        if (!passed && row.onFailure == OnFailure::StopsGroup)
            return false;
    }
    return ok;
}
