// One frame: the simulation's step, with each galaxy's stars drawn as sprites once they have moved.
#include "platform/gl.h"
#include "scene/scene.h"
#include "sim/sim.h"

float g_zoom = -10.0f;
unsigned int g_starTexture = 0;
unsigned int g_starList = 0;

static void DrawStars(const Galaxy* galaxy, float angle) {
    for (int32_t i = 0; i < galaxy->starCount; ++i) {
        const double* p = galaxy->stars[i].position;
        glLoadIdentity();
        glTranslatef(0.0f, 0.0f, g_zoom);
        glRotatef(angle, 0.0f, 1.0f, 0.0f);
        glTranslatef(float(p[0]), float(p[1]), float(p[2]));
        glRotatef(angle, 0.0f, -1.0f, 0.0f);
        glCallList(g_starList);
    }
}

// The step of StepGalaxies, piece by piece, drawing between the pieces.
void StepAndDrawGalaxies() {
    GalaxySim* sim = g_sim;
    // With no record there is nothing to advance or draw.
    if (!sim) return;
    BeginStep(sim);
    // 57.32 degrees to the radian, a little over 180/pi: the camera circles at the pace it always has.
    const float angle = float(sim->viewAngle * 57.32);
    Galaxy* galaxies = sim->galaxies;
    const int32_t count = galaxies ? sim->galaxyCount : 0;
    for (int32_t j = 0; j < count; ++j) {
        Galaxy* galaxy = &galaxies[j];
        glColor4ub(GLubyte(galaxy->red), GLubyte(galaxy->green), GLubyte(galaxy->blue), 255);
        AdvanceStars(galaxy, galaxies, count);
        DrawStars(galaxy, angle);
        AdvanceCore(galaxies, count, j);
    }
    EndStep(sim);
}

void DrawGalaxiesAgain() {
    const GalaxySim* sim = g_sim;
    if (!sim || !sim->galaxies) return;
    const float angle = float(sim->viewAngle * 57.32);
    for (int32_t j = 0; j < sim->galaxyCount; ++j) {
        const Galaxy* galaxy = &sim->galaxies[j];
        glColor4ub(GLubyte(galaxy->red), GLubyte(galaxy->green), GLubyte(galaxy->blue), 255);
        DrawStars(galaxy, angle);
    }
}

bool DrawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glBindTexture(GL_TEXTURE_2D, g_starTexture);
    StepAndDrawGalaxies();
    return true;
}
