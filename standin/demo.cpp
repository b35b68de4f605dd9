#include "scenario.h"

namespace jedsim {

// Every outcome of a run at the default angle, 45 degrees, with removal on; the ramps are chosen
// so that each lands on the same side of the cosine of 45 taken in radians too.
const char kDemoScenario[] = R"(# The demo level.
version R8:1

sector                                   # sector 0: floors
surface 0 0 1 4                          # no floor flag: gets it
surface 0 0 1 5                          # already a floor: stays
surface 0 0 1 -2                         # negative flags without the flag: gets it (-1)

sector                                   # sector 1: walls
surface 1 0 0 5                          # a wall with the floor flag: loses it
surface 0 -1 0 8                         # a wall without it: untouched

sector                                   # sector 2: ramps
surface 0.25881904510252074 0 0.9659258262890683 0      # gentle, 15 degrees: gets the flag
surface -0.4131759111665348 0.49240387650610395 0.766044443118978 3   # gentle, 40: keeps it
surface 0 0.8660254037844386 0.5 1       # steep, 60 degrees: loses the flag
surface 0.9396926207859083 0 0.3420201433256688 2       # steep, 70: untouched

sector                                   # sector 3: no surfaces

sector                                   # sector 4: ceilings
surface 0 0 -1 -3                        # negative flags with the flag: loses it (-4)
surface 0 0 -1 0                         # a ceiling without it: untouched

select 0 0
select 2 0
select 2 2
select 4 0
)";

}  // namespace jedsim
