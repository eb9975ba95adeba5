// The star half of the step written one star at a time, as the baseline for the vectorised loop.
#include <math.h>

#include "sim/physics.h"
#include "sim/sim.h"

// Advances one galaxy's stars by a step under the pull of every centre in `galaxies`. The pulls
// are summed into a local velocity first, and the star moves once afterwards, so each pull is
// measured from its old place.
void ScalarAdvanceStars(Galaxy* galaxy, const Galaxy* galaxies, int32_t galaxyCount) {
    const double mass = double(galaxy->mass);
    for (int32_t i = 0; i < galaxy->starCount; ++i) {
        Star* star = &galaxy->stars[i];
        double v[3] = {star->velocity[0], star->velocity[1], star->velocity[2]};
        for (int32_t n = 0; n < galaxyCount; ++n) {
            const double* c = galaxies[n].centre;
            double dx = c[0] - star->position[0];
            double dy = c[1] - star->position[1];
            double dz = c[2] - star->position[2];
            double r2 = (dz * dz + dy * dy) + dx * dx;
            // The offsets still carry one factor of the distance, so dividing by its cube makes
            // the pull fall with its square. The near branch has no division.
            double f = r2 > kNearSquared ? (mass / (sqrt(r2) * r2)) * kStarPull : mass * kStarNearPull;
            v[0] += f * dx;
            v[1] += f * dy;
            v[2] += f * dz;
        }
        for (int k = 0; k < 3; ++k) {
            star->velocity[k] = v[k];
            star->position[k] += v[k];
        }
    }
}
