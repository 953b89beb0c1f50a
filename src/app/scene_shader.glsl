// The program's one shader. Every visible thing is an instanced quad whose material number
// (p.x) picks what the fragment stage computes. Colours leave premultiplied; the pipeline
// blends with (1, 1 - source alpha), so a result with alpha 0 and some colour adds light.
//
// Compiled twice: the loader puts "#version 330 core" and VERTEX_STAGE or FRAGMENT_STAGE in
// front of this text.

layout(std140) uniform Uniforms {
    vec2 screen;
    float time;
    float filter_strength;
    vec2 game_size;
    vec2 preview_size;
} u;

#ifdef VERTEX_STAGE

layout(location = 0) in vec4 in_rect;
layout(location = 1) in vec4 in_c0;
layout(location = 2) in vec4 in_c1;
layout(location = 3) in vec4 in_p;
layout(location = 4) in vec4 in_uv;

out vec2 v_local;
out vec2 v_half;
out vec2 v_t;
flat out vec4 v_c0;
flat out vec4 v_c1;
flat out vec4 v_p;
flat out vec4 v_uv;

const vec2 corners[6] = vec2[6](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0),
                                vec2(1.0, 0.0), vec2(1.0, 1.0), vec2(0.0, 1.0));

void main()
{
    vec2 corner = corners[gl_VertexID];
    // Grown by the feather on every side so that soft edges are not clipped.
    float grow = in_p.z;
    vec2 pos = in_rect.xy - grow + corner * (in_rect.zw + 2.0 * grow);
    gl_Position = vec4(pos / u.screen * vec2(2.0, -2.0) + vec2(-1.0, 1.0), 0.0, 1.0);
    v_half = in_rect.zw * 0.5;
    v_local = pos - (in_rect.xy + v_half);
    v_t = (pos - in_rect.xy) / max(in_rect.zw, vec2(0.001));
    v_c0 = in_c0;
    v_c1 = in_c1;
    v_p = in_p;
    v_uv = in_uv;
}

#endif

#ifdef FRAGMENT_STAGE

uniform sampler2D atlas_texture;
uniform sampler2D game_texture;
uniform sampler2D preview_texture;

in vec2 v_local;
in vec2 v_half;
in vec2 v_t;
flat in vec4 v_c0;
flat in vec4 v_c1;
flat in vec4 v_p;
flat in vec4 v_uv;

layout(location = 0) out vec4 out_color;

// GLSL leaves smoothstep undefined for reversed edges; this one is defined for both orders.
float smooth_step(float e0, float e1, float x)
{
    float s = clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return s * s * (3.0 - 2.0 * s);
}

float sd_round_box(vec2 p, vec2 half_size, float r)
{
    vec2 q = abs(p) - half_size + r;
    return length(max(q, vec2(0.0))) + min(max(q.x, q.y), 0.0) - r;
}

float hash(vec2 p)
{
    return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453);
}

float noise(vec2 p)
{
    vec2 i = floor(p);
    vec2 f = fract(p);
    vec2 s = f * f * (3.0 - 2.0 * f);
    float a = hash(i);
    float b = hash(i + vec2(1.0, 0.0));
    float c = hash(i + vec2(0.0, 1.0));
    float d = hash(i + vec2(1.0, 1.0));
    return mix(mix(a, b, s.x), mix(c, d, s.x), s.y);
}

float fbm(vec2 p)
{
    float value = 0.0;
    float amplitude = 0.5;
    vec2 q = p;
    for (int octave = 0; octave < 4; ++octave) {
        value += amplitude * noise(q);
        q = q * 2.03 + vec2(17.0, 9.0);
        amplitude *= 0.5;
    }
    return value;
}

vec4 premul(vec3 rgb, float a)
{
    return vec4(rgb * a, a);
}

float coverage()
{
    float d = sd_round_box(v_local, v_half, v_p.y);
    float w = max(v_p.z, 1.0);
    return clamp(0.5 - d / w, 0.0, 1.0);
}

// Sharp bilinear: inside a texel the coordinate stays at its centre; only a band one screen
// pixel wide at each texel edge blends with the neighbour. ppt = screen pixels per texel.
vec2 sharp_uv(vec2 uv, vec2 size, vec2 ppt)
{
    vec2 texel = uv * size;
    vec2 base = floor(texel);
    vec2 s = fract(texel) - 0.5;
    vec2 k = max(ppt, vec2(1.0));
    vec2 region = 0.5 - 0.5 / k;
    vec2 f = (s - clamp(s, -region, region)) * k + 0.5;
    return (base + f) / size;
}

// Sampled once per pixel, the beam beats against the pixel grid unless a source line covers
// several pixels: below the first count of pixels per line only its mean is drawn, above the
// second its whole profile.
const float beam_flat_below = 2.5;
const float beam_whole_above = 4.0;
// The CRT's grille shows from the first count of screen pixels per source pixel across, whole
// from the second.
const float grille_from = 2.5;
const float grille_whole = 3.0;
// The area under a beam of unit height and width w is w times this (the square root of 2 pi).
const float beam_area_per_width = 2.5066283;

// The picture through a screen filter: mode < 0.5 sharp, < 1.5 scanlines, else CRT.
vec3 screen_image(sampler2D picture, vec2 size, float mode, vec2 ppt)
{
    vec2 q = v_t;
    // Screen pixels per source line where this fragment lies.
    float line_pixels = ppt.y;
    if (mode > 1.5) {
        vec2 c = q * 2.0 - 1.0;
        vec2 k = vec2(0.035, 0.05) * u.filter_strength;
        vec2 cc = c * (1.0 + k * dot(c, c));
        q = cc * 0.5 + 0.5;
        if (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0)
            return vec3(0.0);
        // The bend squeezes the lines together toward the edges.
        line_pixels /= 1.0 + k.y * (c.x * c.x + 3.0 * c.y * c.y);
    }
    vec2 uv = mix(v_uv.xy, v_uv.zw, q);
    if (mode < 0.5)
        return textureLod(picture, sharp_uv(uv, size, ppt), 0.0).rgb;

    vec2 texel = uv * size;
    float row = floor(texel.y);
    float fy = fract(texel.y) - 0.5;
    float sx = sharp_uv(uv, size, vec2(ppt.x, 1.0)).x;
    vec3 a = textureLod(picture, vec2(sx, (row + 0.5) / size.y), 0.0).rgb;
    vec3 b = textureLod(picture, vec2(sx, (row + 0.5 + sign(fy)) / size.y), 0.0).rgb;
    // Bright lines bloom wider.
    float wa = mix(0.30, 0.18, max(a.r, max(a.g, a.b)));
    float wb = mix(0.30, 0.18, max(b.r, max(b.g, b.b)));
    float da = abs(fy);
    float db = 1.0 - abs(fy);
    float ga = exp(-(da * da) / (2.0 * wa * wa));
    float gb = exp(-(db * db) / (2.0 * wb * wb));
    vec3 beam = a * ga + b * gb;
    // As the lines close up the profile fades to its mean over a line: the picture itself
    // times the area under its beam, so the brightness holds while the bands go.
    float resolved = smooth_step(beam_flat_below, beam_whole_above, line_pixels);
    if (resolved < 1.0) {
        vec3 plain = textureLod(picture, sharp_uv(uv, size, ppt), 0.0).rgb;
        float w = mix(0.30, 0.18, max(plain.r, max(plain.g, plain.b)));
        beam = mix(plain * (w * beam_area_per_width), beam, resolved);
    }
    float s = u.filter_strength;
    vec3 color = mix(a, beam, s) * mix(1.0, 1.45, s);

    // The grille and the darkened edges only once the picture is magnified enough to show
    // them, and faded in: pixels per source pixel come from derivatives that differ in their
    // last bits from one block of fragments to the next, so a switch at a size met exactly
    // (an NES pixel 2.5 screen pixels wide at 640 x 480) drew the grille in scattered stripes.
    float grille = mode > 1.5 ? smooth_step(grille_from, grille_whole, ppt.x) : 0.0;
    if (grille > 0.0) {
        float m = mod(floor(gl_FragCoord.x), 3.0);
        vec3 mask = vec3(0.78);
        if (m < 0.5)
            mask.r = 1.12;
        else if (m < 1.5)
            mask.g = 1.12;
        else
            mask.b = 1.12;
        color *= mix(vec3(1.0), mask, 0.7 * s * grille);
        vec2 e = q * (1.0 - q);
        color *= mix(1.0, clamp(pow(e.x * e.y * 16.0, 0.18), 0.0, 1.0), grille);
    }
    return color;
}

void main()
{
    // Derivatives before any branch, in uniform control flow.
    vec2 span = v_uv.zw - v_uv.xy;
    vec2 dt = fwidth(v_t);
    vec2 ppt_game = 1.0 / max(dt * span * u.game_size, vec2(0.0001));
    vec2 ppt_preview = 1.0 / max(dt * span * u.preview_size, vec2(0.0001));

    float m = v_p.x;
    if (m == 0.0 || m == 9.0) {
        float g = m == 0.0 ? v_t.y : v_t.x;
        vec4 c = mix(v_c0, v_c1, clamp(g, 0.0, 1.0));
        out_color = premul(c.rgb, c.a * coverage());
    } else if (m == 1.0) {
        float a = textureLod(atlas_texture, mix(v_uv.xy, v_uv.zw, v_t), 0.0).r;
        out_color = premul(v_c0.rgb, v_c0.a * a);
    } else if (m == 2.0 || m == 7.0) {
        vec3 picture = m == 2.0 ? screen_image(game_texture, u.game_size, v_p.w, ppt_game)
                                : screen_image(preview_texture, u.preview_size, v_p.w, ppt_preview);
        // c0.rgb tints; c0.a is the tube's brightness (power-on, pause dimming).
        vec3 color = picture * v_c0.rgb * v_c0.a;
        float cov = coverage();
        out_color = vec4(color * cov, cov);
    } else if (m == 3.0) {
        // Grain along x; the seed shifts the pattern so that boards differ.
        vec2 q = v_local + vec2(v_p.w * 131.0, v_p.w * 57.0);
        float warp = fbm(q * vec2(0.004, 0.03)) * 9.0;
        float rings = sin(q.y * 0.21 + warp + fbm(q * vec2(0.002, 0.012)) * 4.0);
        float fine = fbm(q * vec2(0.02, 0.6));
        float g = smooth_step(-0.2, 1.0, rings) * 0.55 + fine * 0.45;
        vec3 color = mix(v_c0.rgb, v_c1.rgb, g) * (0.92 + 0.08 * noise(q * 0.7));
        out_color = premul(color, v_c0.a * coverage());
    } else if (m == 4.0) {
        float x = v_local.x / max(v_p.w, 1.0);
        float stripe = smooth_step(0.35, 0.5, abs(fract(x / 64.0) - 0.5));
        float paper = fbm(v_local * 0.08) * 0.5 + fbm(v_local * 0.006) * 0.5;
        vec3 color = mix(v_c0.rgb, v_c1.rgb, stripe * 0.55) * (0.86 + 0.22 * paper);
        out_color = premul(color, coverage());
    } else if (m == 5.0) {
        // 2 x 2 pixel grains, a new pattern 50 times a second, rolling bands.
        vec2 cell = floor(v_local / 2.0);
        float frame = floor(u.time * 50.0);
        float n = hash(cell + vec2(frame * 7.31, frame * 3.17));
        float band = 0.85 + 0.15 * sin(v_t.y * 40.0 + u.time * 9.0);
        vec3 color = n * band * v_c0.rgb;
        float cov = coverage();
        out_color = vec4(color * v_c0.a * cov, v_c0.a * cov);
    } else if (m == 6.0) {
        float d = length(v_local / max(v_half, vec2(1.0)));
        vec4 c = mix(v_c0, v_c1, smooth_step(0.0, 1.0, clamp(d, 0.0, 1.0)));
        float a = c.a * (1.0 - smooth_step(0.85, 1.0, d));
        out_color = v_p.w > 0.5 ? vec4(c.rgb * a, 0.0) : vec4(c.rgb * a, a);
    } else if (m == 8.0) {
        float sp = hash(floor(v_local * 0.9));
        vec3 color = mix(v_c0.rgb, v_c1.rgb, clamp(v_t.y, 0.0, 1.0)) * (0.97 + 0.06 * sp)
            + 0.06 * (1.0 - smooth_step(0.0, 0.12, v_t.y));
        out_color = premul(color, v_c0.a * coverage());
    } else if (m == 10.0) {
        vec2 c = v_t * 2.0 - 1.0;
        float r = dot(c, c);
        vec3 color = mix(v_c0.rgb, v_c1.rgb, clamp(r * 0.6, 0.0, 1.0));
        // A window's reflection, up and to the left, in a flattened ellipse.
        float reflection = smooth_step(0.55, 0.0, length((v_t - vec2(0.28, 0.22)) * vec2(1.0, 1.6)));
        color += vec3(0.035, 0.04, 0.04) * reflection;
        out_color = premul(color, coverage());
    } else {
        out_color = vec4(1.0, 0.0, 1.0, 1.0);
    }
}

#endif
