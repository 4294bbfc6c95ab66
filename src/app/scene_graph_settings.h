#pragma once

// The scene graph's settings the window draws with, set before the first window is made (each is
// read once a process; one already set in the environment stands):
//   - the atlas of small images sized to the app's few icons and avatars (Qt Quick sizes it to the
//     window, 2048 x 1024, 8 MB; they fill a fraction of 512 x 512);
//   - glyphs rasterised at their size by the font engine, not made as distance fields. A distance
//     field costs the render thread several times a rasterised glyph (its outline traced at a large
//     size, then the field computed over it), and a Chinese screen brings hundreds of glyphs new to
//     it: the window's first frame, a list opened or scrolled, a search's results. The texts are laid
//     out as before (the same design metrics), so they stand where they did and look the same at
//     every text size; a text scaled by an animation draws its glyphs scaled meanwhile. The glyphs
//     the window holds take less memory too (a distance field is kept at the large size).
void applySceneGraphSettings();
