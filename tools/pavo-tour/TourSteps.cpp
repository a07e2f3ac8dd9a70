/*
 * Builds the tour's list of groups and runs it in order. TourGroups.def is read twice with
 * different macros, first to declare each entry and then to fill the table, so both follow from
 * one list. A group's entry ends the run by returning false.
 */
#include "TourSteps.h"

#include "TourDriver.h"

#include <QStringList>

// The entries of the steps files, as the list names them.
#define TOUR_GROUP(entry) bool entry(TourDriver& tour, const TourContext& context);
#define TOUR_GROUP_SIGNED_OUT(entry) TOUR_GROUP(entry)
#include "TourGroups.def"
#undef TOUR_GROUP_SIGNED_OUT
#undef TOUR_GROUP

const std::vector<TourGroup>& tourGroups()
{
    static const std::vector<TourGroup> groups{
#define TOUR_GROUP(entry) {#entry, &entry, true},
#define TOUR_GROUP_SIGNED_OUT(entry) {#entry, &entry, false},
#include "TourGroups.def"
#undef TOUR_GROUP_SIGNED_OUT
#undef TOUR_GROUP
    };
    return groups;
}

void runTourSteps(TourDriver& tour, const TourContext& context)
{
    const std::vector<TourGroup>& groups = tourGroups();
    bool signedOut = false;  // found so once: the groups that need an account are not run from there on
    for (size_t i = 0; i < groups.size(); ++i) {
        const TourGroup& group = groups[i];
        if (group.needsSignIn) {
            // Without a signedIn function the client counts as signed in. Once the answer is no it
            // holds for the rest of the run, even if a later group signs in.
            if (!signedOut && context.signedIn && !context.signedIn()) {
                signedOut = true;
                QStringList skipped;
                // If A and C need an account and B does not, being signed out at A reports 2
                // groups, "A, C", and B still runs.
                for (size_t j = i; j < groups.size(); ++j)
                    if (groups[j].needsSignIn)
                        skipped << QString::fromLatin1(groups[j].name);
                tour.notRun(int(skipped.size()), QStringLiteral("the client is not signed in: the steps that need it are not run (%1)")
                                                     .arg(skipped.join(QStringLiteral(", "))));
            }
            if (signedOut)
                continue;
        }
        if (!group.entry(tour, context))
            return;
    }
}
