/*
 * Produces the shading-language source of the glass programs and computes single pixels of the
 * same pictures on the processor. The eight lights start as angles, sizes and colours, are turned
 * into vectors in double precision, and are printed with six decimals into the bubble's source.
 * The processor side reads those same printed numbers back, so both work from equal tables. Its
 * vector helpers, marching loops and constants repeat the shader text step by step, except that
 * the bubble's minutes text is left out. A change to a constant or formula on one side therefore
 * has to be made on the other as well.
 */
#include "TarnhollowUI/Backdrops/LiquidGlassShaders.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <fmt/format.h>

namespace tarnhollow::ui {

namespace {

struct Vec3d {
    double x, y, z;
};

Vec3d cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, or the division gives NaN. lightTable keeps to this through its
// choice of up vector.
Vec3d normalized(Vec3d v) {
    const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return {v.x / l, v.y / l, v.z / l};
}

// The fixed six decimals also guarantee a decimal point: 2 becomes "2.000000". The shading
// language does not turn an integer literal into a float by itself, so a bare "2" could fail to
// compile inside a vec3 array.
std::string glslNumber(double v) { return fmt::format("{:.6f}", v); }
std::string vec3Text(Vec3d v) {
    return "vec3(" + glslNumber(v.x) + "," + glslNumber(v.y) + "," + glslNumber(v.z) + ")";
}

// One light ready for shading: ld points towards it, ltx and lty span the plane facing it, lc is
// its colour times intensity, lp holds half width, half height and softness, and crs and srs are
// the cosine and sine of its roll.
struct LightTable {
    Vec3d ld, ltx, lty, lc, lp;
    double crs, srs;
};

LightTable lightTable(const GlassShaders::Light& light) {
    constexpr double rad = std::numbers::pi / 180;
    const double az = light.az * rad, el = light.el * rad;
    LightTable t{};
    // Angles of zero give (0, 0, 1), an azimuth of 90 degrees gives +x and an elevation of 90
    // degrees gives +y. The result has length one.
    t.ld = {std::sin(az) * std::cos(el), std::sin(el), std::cos(az) * std::cos(el)};
    // For a light almost straight above or below (beyond about 64 degrees), the y axis is nearly
    // parallel to ld and the cross product would shrink towards zero, so the x axis takes its
    // place.
    const Vec3d up = std::abs(std::sin(el)) > 0.9 ? Vec3d{1, 0, 0} : Vec3d{0, 1, 0};
    t.ltx = normalized(cross(up, t.ld));
    // Needs no normalising, because ld and ltx are perpendicular and of length one.
    t.lty = cross(t.ld, t.ltx);
    // Brings the colour bytes to 0..intensity. A red byte of 0x38 (56) at intensity 2 gives 56 * 2
    // / 255 = 0.439. Values above 1 are allowed, as the bubble's exposure curve compresses them
    // later.
    const double k = light.intensity / 255;
    t.lc = {double((light.color >> 16) & 0xFF) * k, double((light.color >> 8) & 0xFF) * k,
            double(light.color & 0xFF) * k};
    t.lp = {light.w, light.h, light.soft};
    t.crs = std::cos(light.roll * rad);
    t.srs = std::sin(light.roll * rad);
    return t;
}

// Covers the target with one oversized triangle and no vertex buffer: vertex numbers 0, 1 and 2
// land on (-1, -1), (3, -1) and (-1, 3). It has to be drawn as three vertices. The version
// directive must stay the very first thing in the string.
constexpr const char* glassVertex = R"(#version 300 es
void main() {
    int v = gl_VertexID;
    vec2 p = vec2(float((v << 1) & 2), float(v & 2));
    gl_Position = vec4(2.0 * p - 1.0, 0.0, 1.0);
}
)";

// Kept apart from the body because the light tables are inserted between the two. The body uses
// LD, LTX and the others, which must be declared before it.
constexpr const char* bubbleHead = R"(#version 300 es
precision highp float;
precision highp int;
uniform vec2 R;
uniform float T;
uniform float scale;
uniform float yaw;
uniform float lodBase;
uniform sampler2D tx;
out vec4 fragColor;
)";

// Starts with a line break on purpose, since the light tables end without one. Beyond what
// GlassOracle::bubble computes, main looks up the text on the plane z = TEXTD, along three
// slightly different refracted rays for red, green and blue, which gives the letters coloured
// fringes. A lookup 4.5 mip levels blurrier supplies the glow. Alpha is 1.3 times the brightest
// channel, and the colour is limited to alpha, so the output suits premultiplied blending.
constexpr const char* bubbleBody = R"(
const int SPECTRAL = 8;
const float MORPH = 0.5;
const float SEED = 4.2;
const float IOR = 1.34;
const float DISP = 0.055;
const float REFL = 2.2;
const float FILM = 0.75;
const float EXPO = 1.65;
const float WF = 0.03;
const vec3 AMB = vec3(2.0, 3.0, 12.0) / 255.0;
const vec3 W1 = vec3(0.53, 0.41, 0.37);
const vec3 W2 = vec3(0.83, 0.67, 0.91);
const float TEXTP = 1.5;
const float TEXTD = 0.3;
const float TEXTLENS = 0.45;
const float TEXTDISP = 0.3;
const float TEXTGLOW = 0.3;

struct Moving { vec3 tw1; vec3 tw2; mat3 rot; };

vec3 warp(vec3 q, vec3 tw1, vec3 tw2) {
    q = q + MORPH * 0.22 * sin(q.yzx * 1.7 + vec3(0.6, 1.3, 2.1) * SEED + tw1);
    q = q + MORPH * 0.10 * sin(q.zxy * 3.1 + vec3(1.7, 0.4, 2.9) * SEED + tw2);
    return q;
}
float field(vec3 p, Moving m) { return (length(warp(p, m.tw1, m.tw2)) - 1.0) * 0.55; }
vec3 normalAt(vec3 p, Moving m) {
    vec2 e = vec2(1.0, -1.0) * 0.0025;
    return normalize(e.xyy * field(p + e.xyy, m) + e.yyx * field(p + e.yyx, m) +
                     e.yxy * field(p + e.yxy, m) + e.xxx * field(p + e.xxx, m));
}
vec3 environment(vec3 d, Moving m) {
    d = m.rot * d;
    vec3 c = AMB * 0.5;
    for (int i = 0; i < 8; i++) {
        float z = dot(d, LD[i]);
        if (!(z > 0.05)) continue;
        vec2 u = vec2(dot(d, LTX[i]), dot(d, LTY[i])) / z;
        vec2 cs = LR[i];
        u = vec2(cs.x * u.x + cs.y * u.y, -cs.y * u.x + cs.x * u.y);
        vec2 hs = LP[i].xy;
        float s = max(LP[i].z, 0.02);
        vec2 e = max(abs(u) - hs * (1.0 - s), 0.0) / (hs * s);
        c += LC[i] * (1.0 - smoothstep(0.0, 1.0, e.x)) * (1.0 - smoothstep(0.0, 1.0, e.y));
    }
    return c;
}
vec3 through(vec3 p, vec3 n, vec3 rd, float ior, Moving m) {
    vec3 r1 = refract(rd, n, 1.0 / ior);
    float s = 0.02;
    for (int i = 0; i < 40; i++) {
        float dd = -field(p + r1 * s, m);
        if (dd < 0.002) break;
        s += max(dd, 0.004);
    }
    vec3 N = -normalAt(p + r1 * s, m);
    vec3 r2 = refract(r1, N, ior);
    if (dot(r2, r2) < 0.001) r2 = reflect(r1, N);
    return environment(r2, m);
}
vec4 textAt(vec3 p, vec3 r1, float lod) {
    float k = max((TEXTD - p.z) / min(r1.z, -0.05), 0.0);
    vec3 pl = p + r1 * k;
    vec2 uv = pl.xy / (2.0 * TEXTP) + 0.5;
    return textureLod(tx, vec2(uv.x, 1.0 - uv.y), lod);
}
void main() {
    vec2 frag = gl_FragCoord.xy;
    vec2 uv = (frag - 0.5 * R) / scale;
    float pxw = 1.5 / scale;
    vec3 ro = vec3(0.0, 0.0, 4.5);
    vec3 rd = normalize(vec3(uv / 4.5, -1.0));
    Moving m;
    m.tw1 = T * W1;
    m.tw2 = T * W2;
    float cy = cos(yaw), sy = sin(yaw);
    m.rot = mat3(vec3(cy, 0.0, -sy), vec3(0.0, 1.0, 0.0), vec3(sy, 0.0, cy));
    float t = 2.8, dmin = 1e9, tmin = t;
    bool hit = false;
    for (int i = 0; i < 72; i++) {
        float dd = field(ro + rd * t, m);
        if (dd < dmin) { dmin = dd; tmin = t; }
        if (dd < 0.0015) { hit = true; break; }
        t += dd;
        if (t > 6.5) break;
    }
    vec3 col = vec3(0.0);
    float coverage = 0.0;
    if (hit || dmin < pxw) {
        vec3 p = ro + rd * (hit ? t : tmin);
        coverage = hit ? 1.0 : 1.0 - dmin / pxw;
        vec3 n = normalAt(p, m);
        float cosv = clamp(-dot(rd, n), 0.0, 1.0);
        float jit = fract(52.9829189 * fract(dot(frag, vec2(0.06711056, 0.00583715))));
        vec3 thr = vec3(0.0), wsum = vec3(0.0);
        for (int k = 0; k < SPECTRAL; k++) {
            float x = (float(k) + jit) / float(SPECTRAL);
            vec3 w = vec3(clamp(1.0 - 1.8 * x, 0.0, 1.0), clamp(1.0 - 2.2 * abs(x - 0.5), 0.0, 1.0),
                          clamp(1.8 * x - 0.8, 0.0, 1.0));
            thr += through(p, n, rd, IOR + DISP * (2.0 * x - 1.0), m) * w;
            wsum += w;
        }
        thr /= wsum;
        float fr = 0.04 + 0.96 * pow(1.0 - cosv, 5.0);
        vec3 filmc = mix(vec3(1.0), 0.55 + 0.45 * cos(6.2831 * (vec3(0.0, 0.33, 0.67) + (1.0 - cosv) * 1.6 +
                                                               n.y * 0.25 + T * WF)), FILM);
        vec3 refl = environment(reflect(rd, n), m) * fr * REFL * filmc;
        col = thr + refl + AMB * (1.0 - cosv) * (1.0 - cosv);
        col = 1.0 - exp(-col * EXPO);
        float vis = smoothstep(0.12, 0.45, cosv);
        vec3 rr = normalize(mix(rd, refract(rd, n, 1.0 / (IOR - DISP * TEXTDISP)), TEXTLENS));
        vec3 rg = normalize(mix(rd, refract(rd, n, 1.0 / IOR), TEXTLENS));
        vec3 rb = normalize(mix(rd, refract(rd, n, 1.0 / (IOR + DISP * TEXTDISP)), TEXTLENS));
        vec4 sr = textAt(p, rr, lodBase), sg = textAt(p, rg, lodBase), sb = textAt(p, rb, lodBase);
        vec3 mask = vec3(sr.a, sg.a, sb.a) * vis;
        vec3 tc = vec3(sr.r, sg.g, sb.b) * vis;
        vec3 glow = vec3(textAt(p, rr, lodBase + 4.5).a, textAt(p, rg, lodBase + 4.5).a,
                         textAt(p, rb, lodBase + 4.5).a) * vis;
        col = col * (1.0 - mask * 0.92) + tc + glow * TEXTGLOW;
    }
    vec3 o = col * coverage;
    float a = clamp(max(o.r, max(o.g, o.b)) * 1.3, 0.0, 1.0);
    fragColor = vec4(min(o, vec3(a)), a);
}
)";

// Flips y first, so that C and every later position count from the top of the target, while
// gl_FragCoord counts from the bottom. Lengths given in points are multiplied by dpr to become
// pixels. The output is opaque everywhere.
constexpr const char* panelText = R"(#version 300 es
precision highp float;
uniform vec2 R;
uniform vec2 C;
uniform vec2 S;
uniform float T;
uniform float dpr;
uniform float drift;
out vec4 fragColor;
const vec3 PANEL_BG = vec3(4.0, 5.0, 9.0) / 255.0;
const vec3 PANEL_TINT = vec3(10.0, 10.0, 15.0) / 255.0;
const vec3 GC[3] = vec3[3](vec3(56.0, 103.0, 232.0) / 255.0, vec3(111.0, 66.0, 193.0) / 255.0,
                           vec3(196.0, 107.0, 176.0) / 255.0);
const vec4 GP[3] = vec4[3](vec4(0.86, 0.80, 0.26, 1.15), vec4(0.64, 0.26, 0.20, 0.85), vec4(0.96, 0.40, 0.14, 0.45));
const float REFRACTION = 22.0;
const float FROST = 14.0;
const float LIGHT_ANGLE = 0.6981317;
const float TINT_MIX = 0.4;
const float CORNER = 0.1;

float roundedBox(vec2 p, vec2 b, float r) {
    vec2 q = abs(p) - b + r;
    return length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
}
vec3 panelBackdrop(vec2 p) {
    vec2 u = p / R.y;
    float ar = R.x / R.y;
    vec3 col = PANEL_BG;
    for (int i = 0; i < 3; i++) {
        float fi = float(i);
        vec2 o = vec2(GP[i].x * ar + drift * 0.12 * sin(T * (0.23 + 0.05 * fi) + 2.1 * fi),
                      GP[i].y + drift * 0.08 * cos(T * (0.27 + 0.04 * fi) + fi));
        float q = length(u - o) / max(GP[i].z, 0.001);
        col += GC[i] * GP[i].w * exp(-(q * q));
    }
    return col;
}
void main() {
    vec2 p = vec2(gl_FragCoord.x, R.y - gl_FragCoord.y);
    vec2 lp = p - C;
    vec2 b = S * 0.5;
    float rad = min(S.x * CORNER, b.y);
    float d = roundedBox(lp, b, rad);
    vec3 col;
    if (d < 0.0) {
        float e = 1.5 * dpr;
        vec2 g = vec2(roundedBox(lp + vec2(e, 0.0), b, rad) - roundedBox(lp - vec2(e, 0.0), b, rad),
                      roundedBox(lp + vec2(0.0, e), b, rad) - roundedBox(lp - vec2(0.0, e), b, rad));
        vec2 n = normalize(g + 0.00001);
        float edge = 1.0 - clamp(-d / (34.0 * dpr), 0.0, 1.0);
        float k = edge * edge;
        vec2 off = -n * REFRACTION * dpr * k * 1.6 - lp * 0.04;
        vec3 sum = vec3(0.0);
        for (int i = 0; i < 9; i++) {
            float a = float(i) * 2.39996;
            sum += panelBackdrop(p + off + vec2(cos(a), sin(a)) * FROST * dpr * sqrt(float(i) / 9.0));
        }
        col = mix(sum / 9.0, PANEL_TINT, TINT_MIX);
        col = col * (1.0 - 0.35 * smoothstep(0.0, 1.0, edge) * (1.0 - k));
        vec2 L = vec2(cos(LIGHT_ANGLE), sin(LIGHT_ANGLE));
        float rim = smoothstep(3.0 * dpr, 0.0, abs(d + 1.2 * dpr));
        float highlight = pow(max(dot(n, L), 0.0), 3.0);
        float backLight = pow(max(dot(n, -L), 0.0), 3.0) * 0.4;
        col = col + rim * (0.25 + 1.1 * highlight + backLight) + pow(edge, 5.0) * (0.5 * highlight + 0.15) * 0.6;
        col = mix(panelBackdrop(p), col, smoothstep(0.0, -1.2 * dpr, d));
    } else {
        col = panelBackdrop(p) * (1.0 - 0.4 * exp(-d / (26.0 * dpr)) * smoothstep(-10.0 * dpr, 40.0 * dpr, lp.y + d * 0.3));
    }
    col = col / (1.0 + col * 0.35);
    fragColor = vec4(pow(col, vec3(0.92)), 1.0);
}
)";

// ---- The oracle's small vector maths, as the shading language has it -------------

struct V2 {
    float x, y;
};
struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
// Multiplies component by component, as the shading language does for two vectors; dot is the
// scalar product.
V3 operator*(V3 a, V3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
V3 operator/(V3 a, V3 b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }
V3 operator-(V3 a) { return {-a.x, -a.y, -a.z}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
float length(V3 a) { return std::sqrt(dot(a, a)); }
V3 normalize(V3 a) { return a * (1.0f / length(a)); }
V3 sin3(V3 a) { return {std::sin(a.x), std::sin(a.y), std::sin(a.z)}; }
V3 cos3(V3 a) { return {std::cos(a.x), std::cos(a.y), std::cos(a.z)}; }
V3 exp3(V3 a) { return {std::exp(a.x), std::exp(a.y), std::exp(a.z)}; }
float clampf(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }
// Works with e0 above e1 too and then gives a falling ramp, which the panel's rim and border rely
// on: smooth(3, 0, 1) has t = 2/3 and returns 0.741. Equal edges would divide by zero.
float smooth(float e0, float e1, float x) {
    const float t = clampf((x - e0) / (e1 - e0), 0, 1);
    return t * t * (3 - 2 * t);
}
float fractf(float v) { return v - std::floor(v); }
// Expects unit vectors with n facing against i; eta is the index on the near side divided by that
// on the far side. When no refracted ray exists (total internal reflection) it returns the zero
// vector, which through() tests for. Head on, with n = -i, it returns i unchanged.
V3 refract3(V3 i, V3 n, float eta) {
    const float d = dot(n, i);
    const float k = 1 - eta * eta * (1 - d * d);
    if (k < 0) return {0, 0, 0};
    return i * eta - n * (eta * d + std::sqrt(k));
}
V3 reflect3(V3 i, V3 n) { return i - n * (2 * dot(n, i)); }
V3 mix3(V3 a, V3 b, float t) { return a + (b - a) * t; }

struct OracleLights {
    std::array<V3, 8> ld, ltx, lty, lc, lp;
    std::array<V2, 8> lr;
};

// The tables as the GPU reads them: written with six decimals, read back.
const OracleLights& oracleLights() {
    // Built on the first call and shared afterwards; the language makes that first initialisation
    // thread-safe.
    static const OracleLights lights = [] {
        OracleLights l{};
        // Going through the printed text repeats the rounding of the shader's literals: one third
        // becomes 0.333333 here as well, not the nearest float to 1/3.
        const auto six = [](double v) { return std::stof(glslNumber(v)); };
        const auto v3 = [&](Vec3d v) { return V3{six(v.x), six(v.y), six(v.z)}; };
        for (std::size_t i = 0; i < 8; ++i) {
            const auto t = lightTable(GlassShaders::lights()[i]);
            l.ld[i] = v3(t.ld);
            l.ltx[i] = v3(t.ltx);
            l.lty[i] = v3(t.lty);
            l.lc[i] = v3(t.lc);
            l.lp[i] = v3(t.lp);
            l.lr[i] = {six(t.crs), six(t.srs)};
        }
        return l;
    }();
    return lights;
}

// The values that stay the same for a whole frame: tw1 and tw2 are phases growing with time, which
// make the drop's surface wobble.
struct Moving {
    V3 tw1, tw2;
    float cy, sy;  // the rotation about the vertical axis
};

// These repeat MORPH, SEED, IOR and the other constants in the bubble's shader text and must be
// changed together with them.
constexpr float glassMorph = 0.5f, glassSeed = 4.2f, glassIOR = 1.34f, glassDisp = 0.055f, glassRefl = 2.2f,
                glassFilm = 0.75f, glassExpo = 1.65f, glassWF = 0.03f;
constexpr V3 glassAmb{2.0f / 255, 3.0f / 255, 12.0f / 255};

// Two sine waves push the point around, each component driven by a different axis. The second wave
// reads the point already moved by the first, so their order matters. A component moves by at most
// 0.11 and then 0.05.
V3 warp(V3 q, const Moving& m) {
    q = q + sin3(V3{q.y, q.z, q.x} * V3{1.7f, 1.7f, 1.7f} + V3{0.6f, 1.3f, 2.1f} * glassSeed + m.tw1) *
                (glassMorph * 0.22f);
    q = q + sin3(V3{q.z, q.x, q.y} * V3{3.1f, 3.1f, 3.1f} + V3{1.7f, 0.4f, 2.9f} * glassSeed + m.tw2) *
                (glassMorph * 0.10f);
    return q;
}
float field(V3 p, const Moving& m) { return (length(warp(p, m)) - 1) * 0.55f; }
// Estimates the gradient from four samples at the corners of a small tetrahedron, cheaper than two
// samples per axis. The four offsets add up to zero, so the field's own value cancels out. The
// normal points outwards.
V3 normalAt(V3 p, const Moving& m) {
    const float e = 0.0025f;
    const V3 xyy{e, -e, -e}, yyx{-e, -e, e}, yxy{-e, e, -e}, xxx{e, e, e};
    return normalize(xyy * field(p + xyy, m) + yyx * field(p + yyx, m) + yxy * field(p + yxy, m) +
                     xxx * field(p + xxx, m));
}
V3 environment(V3 d, const Moving& m) {
    // Turning the direction looked up, not the lights, lets the tables stay constant while the yaw
    // changes.
    d = V3{m.cy * d.x + m.sy * d.z, d.y, -m.sy * d.x + m.cy * d.z};
    const auto& l = oracleLights();
    V3 c = glassAmb * 0.5f;
    for (std::size_t i = 0; i < 8; ++i) {
        const float z = dot(d, l.ld[i]);
        // Skips lights behind or almost at right angles to the direction, where dividing by z
        // would blow up.
        if (!(z > 0.05f)) continue;
        // Projects the direction onto a plane one unit away facing the light, so the light's half
        // sizes are tangents: a half width of 0.7 spans about 35 degrees to each side. The next
        // line turns the point by the light's roll.
        V2 u{dot(d, l.ltx[i]) / z, dot(d, l.lty[i]) / z};
        u = {l.lr[i].x * u.x + l.lr[i].y * u.y, -l.lr[i].y * u.x + l.lr[i].x * u.y};
        // The floor of 0.02 keeps the divisions below away from zero. With half width 0.7 and
        // softness 0.6, the light is full up to 0.28 and gone at 0.7; at 0.49, ex is 0.5 and half
        // the light is left.
        const float s = std::max(l.lp[i].z, 0.02f);
        const float ex = std::max(std::abs(u.x) - l.lp[i].x * (1 - s), 0.0f) / (l.lp[i].x * s);
        const float ey = std::max(std::abs(u.y) - l.lp[i].y * (1 - s), 0.0f) / (l.lp[i].y * s);
        c = c + l.lc[i] * ((1 - smooth(0, 1, ex)) * (1 - smooth(0, 1, ey)));
    }
    return c;
}
// Follows one ray through the glass: bend on entry, march to the far side, bend on exit, then look
// up the lights in the final direction.
V3 through(V3 p, V3 n, V3 rd, float ior, const Moving& m) {
    const V3 r1 = refract3(rd, n, 1 / ior);
    // Starts a little below the surface; at the entry point itself the field is about zero and the
    // loop would end at once.
    float s = 0.02f;
    for (int i = 0; i < 40; ++i) {
        const float dd = -field(p + r1 * s, m);
        if (dd < 0.002f) break;
        // The minimum step keeps the march moving near the far wall. If 40 steps do not reach it,
        // the point reached so far serves as the exit.
        s += std::max(dd, 0.004f);
    }
    // Negated to point into the glass, against the ray, as refract3 requires.
    const V3 N = -normalAt(p + r1 * s, m);
    V3 r2 = refract3(r1, N, ior);
    // A proper refracted ray has length one, so a tiny one means total internal reflection. With
    // an index of 1.34 that happens beyond about 48 degrees from the normal, and the ray is
    // mirrored instead.
    if (dot(r2, r2) < 0.001f) r2 = reflect3(r1, N);
    return environment(r2, m);
}

// The shaded colour of a drop point, without the (empty) text.
V3 bubbleColour(const GlassOracle::BubbleFrame& f, V3 p, V3 rd, float fx, float fy, const Moving& m) {
    const V3 n = normalAt(p, m);
    // 1 where the surface faces the viewer, 0 at the silhouette.
    const float cosv = clampf(-dot(rd, n), 0, 1);
    // A noise value from 0 to 1 that depends only on the pixel's position. It shifts the eight
    // spectral samples so that colour steps turn into fine grain, and that grain stays still from
    // frame to frame.
    const float jit = fractf(52.9829189f * fractf(fx * 0.06711056f + fy * 0.00583715f));
    V3 thr{0, 0, 0}, wsum{0, 0, 0};
    for (int k = 0; k < 8; ++k) {
        const float x = (float(k) + jit) / 8;
        // Red weighs most at x = 0, green at 0.5 and blue near 1, while the index runs from 1.285
        // to 1.395. Different colours thus bend by different amounts.
        const V3 w{clampf(1 - 1.8f * x, 0, 1), clampf(1 - 2.2f * std::abs(x - 0.5f), 0, 1), clampf(1.8f * x - 0.8f, 0, 1)};
        thr = thr + through(p, n, rd, glassIOR + glassDisp * (2 * x - 1), m) * w;
        wsum = wsum + w;
    }
    // Normalises each channel so that white light stays white. No sum can be zero: whatever the
    // jitter, each channel has a sample weighing more than 0.7.
    thr = thr / wsum;
    // The share of light reflected rises from 4 % head on to all of it at the silhouette
    // (Schlick's approximation).
    const float fr = 0.04f + 0.96f * std::pow(1 - cosv, 5.0f);
    // Viewing angle, slope and time shift the hue of the reflection like a thin film. The 0, 0.33
    // and 0.67 below set the three channels a third of a cycle apart.
    const float phase = (1 - cosv) * 1.6f + n.y * 0.25f + f.T * glassWF;
    const V3 tint = V3{0.55f, 0.55f, 0.55f} + cos3((V3{0, 0.33f, 0.67f} + V3{phase, phase, phase}) * 6.2831f) * 0.45f;
    const V3 filmc = mix3(V3{1, 1, 1}, tint, glassFilm);
    const V3 refl = environment(reflect3(rd, n), m) * (fr * glassRefl) * filmc;
    const V3 col = thr + refl + glassAmb * ((1 - cosv) * (1 - cosv));
    // The exposure curve brings any brightness below 1: a value of 1 becomes 1 - exp(-1.65) =
    // 0.81.
    return V3{1, 1, 1} - exp3(col * -glassExpo);
}

struct V2f {
    float x, y;
};
// Signed distance to a box centred on the origin with half sizes b and corner radius r, negative
// inside. With b = (50, 30) and r = 10, the point (60, 0) gives q = (20, -20) and a distance of 20
// - 10 = 10. The radius must not exceed either half size.
float roundedBox(V2f p, V2f b, float r) {
    const float qx = std::abs(p.x) - b.x + r, qy = std::abs(p.y) - b.y + r;
    return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
}
V3 panelBackdrop(const GlassOracle::PanelFrame& f, V2f p) {
    static const std::array<V3, 3> gc{V3{56.f / 255, 103.f / 255, 232.f / 255}, V3{111.f / 255, 66.f / 255, 193.f / 255},
                                      V3{196.f / 255, 107.f / 255, 176.f / 255}};
    // Per glow: centre as fractions of width and height, radius in target heights, strength.
    static const std::array<std::array<float, 4>, 3> gp{
        {{0.86f, 0.80f, 0.26f, 1.15f}, {0.64f, 0.26f, 0.20f, 0.85f}, {0.96f, 0.40f, 0.14f, 0.45f}}};
    // Both axes are divided by the height, which keeps the glows round at any aspect ratio. At
    // 1600 × 1000 the first centre is at 0.86 * 1.6 = 1.376 heights, or 1376 pixels.
    const V2f u{p.x / f.height, p.y / f.height};
    const float ar = f.width / f.height;
    V3 col{4.f / 255, 5.f / 255, 9.f / 255};
    for (int i = 0; i < 3; ++i) {
        const float fi = float(i);
        const auto& g = gp[std::size_t(i)];
        // With drift at 0 the time has no effect and the glows stand still.
        const V2f o{g[0] * ar + f.drift * 0.12f * std::sin(f.T * (0.23f + 0.05f * fi) + 2.1f * fi),
                    g[1] + f.drift * 0.08f * std::cos(f.T * (0.27f + 0.04f * fi) + fi)};
        const float q = std::hypot(u.x - o.x, u.y - o.y) / std::max(g[2], 0.001f);
        col = col + gc[std::size_t(i)] * (g[3] * std::exp(-(q * q)));
    }
    return col;
}

V3 panelInside(const GlassOracle::PanelFrame& f, V2f p, V2f lp, V2f b, float rad, float d) {
    const float dpr = f.dpr, e = 1.5f * dpr;
    // The differences of the distance across 1.5 points to each side give the outward normal. The
    // small addend avoids dividing zero by zero at the panel's centre, where both differences
    // vanish.
    float gx = roundedBox({lp.x + e, lp.y}, b, rad) - roundedBox({lp.x - e, lp.y}, b, rad) + 0.00001f;
    float gy = roundedBox({lp.x, lp.y + e}, b, rad) - roundedBox({lp.x, lp.y - e}, b, rad) + 0.00001f;
    const float gl = std::hypot(gx, gy);
    const V2f n{gx / gl, gy / gl};
    // 1 at the border, falling to 0 at 34 points inside. Halfway, at 17 points, edge is 0.5 and k
    // is 0.25.
    const float edge = 1 - clampf(-d / (34 * dpr), 0, 1);
    const float k = edge * edge;
    // Shifts the lookup inwards by up to 35.2 points at the border, like a bevelled lens, plus 4 %
    // of the way towards the centre everywhere.
    const V2f off{-n.x * 22 * dpr * k * 1.6f - lp.x * 0.04f, -n.y * 22 * dpr * k * 1.6f - lp.y * 0.04f};
    V3 sum{0, 0, 0};
    for (int i = 0; i < 9; ++i) {
        // Frosts by averaging nine samples on a spiral. The golden angle and the square root in
        // the radius spread them evenly over a disc of just over 13 points.
        const float a = float(i) * 2.39996f;
        const float r = 14 * dpr * std::sqrt(float(i) / 9);
        sum = sum + panelBackdrop(f, {p.x + off.x + std::cos(a) * r, p.y + off.y + std::sin(a) * r});
    }
    V3 col = mix3(sum * (1.0f / 9), V3{10.f / 255, 10.f / 255, 15.f / 255}, 0.4f);
    // Darkens a band inside the border only: the factor is 1 both at the border, where k is 1, and
    // deep inside, where edge is 0.
    col = col * (1 - 0.35f * smooth(0, 1, edge) * (1 - k));
    // Light at 40 degrees. As y grows downwards, it catches the edges facing right and down;
    // backLight gives the opposite edges a weaker copy.
    const V2f L{std::cos(0.6981317f), std::sin(0.6981317f)};
    // A bright line that peaks 1.2 points inside the border and fades out 3 points to either side
    // of the peak.
    const float rim = smooth(3 * dpr, 0, std::abs(d + 1.2f * dpr));
    const float highlight = std::pow(std::max(n.x * L.x + n.y * L.y, 0.0f), 3.0f);
    const float backLight = std::pow(std::max(-(n.x * L.x + n.y * L.y), 0.0f), 3.0f) * 0.4f;
    const float lift = rim * (0.25f + 1.1f * highlight + backLight) + std::pow(edge, 5.0f) * (0.5f * highlight + 0.15f) * 0.6f;
    col = col + V3{lift, lift, lift};
    // Fades from the bare backdrop at d = 0 to the full glass 1.2 points inside, which smooths the
    // outline.
    return mix3(panelBackdrop(f, p), col, smooth(0, -1.2f * dpr, d));
}

}  // namespace

// The count of eight is also written into the shader's loop, the printed array sizes and
// OracleLights, so adding or removing a light means changing those too. Colours are 0xRRGGBB.
const std::array<GlassShaders::Light, 8>& GlassShaders::lights() {
    static const std::array<Light, 8> table{{
        {105, -10, 0.7, 0.5, 0.6, -30, 0xF4F0FF, 1.7},
        {135, -40, 0.8, 0.35, 0.5, -20, 0x9A6BFF, 1.5},
        {-105, 0, 0.4, 1.3, 0.5, 8, 0x3867E8, 2.0},
        {-130, 35, 0.6, 0.5, 0.5, 0, 0xFF7AD9, 1.15},
        {160, -60, 1.2, 0.25, 0.5, -15, 0x6FD0FF, 0.9},
        {180, 10, 1.6, 1.6, 1.0, 0, 0x2A2F66, 0.14},
        {20, 55, 1.3, 0.4, 0.6, 0, 0xB9C6FF, 0.5},
        {70, 40, 0.5, 0.8, 0.5, 25, 0x6F42C1, 1.1},
    }};
    return table;
}

std::string GlassShaders::lightTables() {
    std::array<std::vector<std::string>, 6> entries;
    for (const auto& light : lights()) {
        const auto t = lightTable(light);
        entries[0].push_back(vec3Text(t.ld));
        entries[1].push_back(vec3Text(t.ltx));
        entries[2].push_back(vec3Text(t.lty));
        entries[3].push_back(vec3Text(t.lc));
        entries[4].push_back(vec3Text(t.lp));
        entries[5].push_back("vec2(" + glslNumber(t.crs) + "," + glslNumber(t.srs) + ")");
    }
    // The order must match the indices filled above, and the last entry is the only vec2 table.
    static constexpr std::array<const char*, 6> names{"LD", "LTX", "LTY", "LC", "LP", "LR"};
    std::string text;
    for (std::size_t i = 0; i < 6; ++i) {
        const char* type = i == 5 ? "vec2" : "vec3";
        if (i > 0) text += "\n";
        text += fmt::format("const {} {}[8] = {}[8]({});", type, names[i], type, fmt::join(entries[i], ","));
    }
    return text;
}

std::string GlassShaders::vertexSource() { return glassVertex; }
std::string GlassShaders::bubbleSource() { return std::string(bubbleHead) + lightTables() + bubbleBody; }
std::string GlassShaders::panelSource() { return panelText; }

// fx and fy follow gl_FragCoord: they count from the bottom left, with pixel centres at .5. The
// jitter depends on them, so matching the shader takes the same half-pixel positions.
GlassOracle::Pixel GlassOracle::bubble(const BubbleFrame& f, float fx, float fy) {
    // scale is the number of pixels per unit of length on the plane through the drop's centre: the
    // camera stands 4.5 in front of it, and rd meets z = 0 exactly at (ux, uy).
    const float ux = (fx - 0.5f * f.width) / f.scale, uy = (fy - 0.5f * f.height) / f.scale;
    const float pxw = 1.5f / f.scale;
    const V3 ro{0, 0, 4.5f};
    const V3 rd = normalize(V3{ux / 4.5f, uy / 4.5f, -1});
    const Moving m{V3{0.53f, 0.41f, 0.37f} * f.T, V3{0.83f, 0.67f, 0.91f} * f.T, std::cos(f.yaw), std::sin(f.yaw)};
    // The warp moves the surface to at most 1.28 from the centre, so starting 2.8 along the ray is
    // still in front of the drop, and beyond 6.5 the ray has passed it.
    float t = 2.8f, dmin = 1e9f, tmin = t;
    bool hit = false;
    for (int i = 0; i < 72; ++i) {
        const float dd = field(ro + rd * t, m);
        if (dd < dmin) {
            dmin = dd;
            tmin = t;
        }
        if (dd < 0.0015f) {
            hit = true;
            break;
        }
        t += dd;
        if (t > 6.5f) break;
    }
    // A ray that misses by less than pxw, 1.5 pixels, is shaded at its closest point with partial
    // coverage, which smooths the outline. A miss of half a pixel covers 1 - 0.5 / 1.5 = 0.67.
    if (!hit && !(dmin < pxw)) return {};
    const float coverage = hit ? 1 : 1 - dmin / pxw;
    const V3 o = bubbleColour(f, ro + rd * (hit ? t : tmin), rd, fx, fy, m) * coverage;
    // Dark glass turns transparent: a brightest channel of 0.5 gives alpha 0.65, and from 0.77 up
    // the pixel is opaque. The colour is already premultiplied.
    const float a = clampf(std::max({o.x, o.y, o.z}) * 1.3f, 0, 1);
    return {std::min(o.x, a), std::min(o.y, a), std::min(o.z, a), a};
}

// Unlike bubble, y counts from the top here, matching the shader's position after its flip.
GlassOracle::Pixel GlassOracle::panel(const PanelFrame& f, float x, float y) {
    const V2f p{x, y}, lp{x - f.cx, y - f.cy}, b{f.sx * 0.5f, f.sy * 0.5f};
    // A tenth of the width, limited to half the height so that roundedBox stays valid for very
    // flat panels.
    const float rad = std::min(f.sx * 0.1f, b.y);
    const float d = roundedBox(lp, b, rad);
    V3 col;
    if (d < 0) {
        col = panelInside(f, p, lp, b, rad, d);
    } else {
        // The shadow takes up to 40 % of the light and fades with distance over 26 points. The
        // smooth term removes it above the panel and lets it grow downwards, as if the panel were
        // lit from above.
        col = panelBackdrop(f, p) *
              (1 - 0.4f * std::exp(-d / (26 * f.dpr)) * smooth(-10 * f.dpr, 40 * f.dpr, lp.y + d * 0.3f));
    }
    // Compresses highlights, so 1 becomes 0.74. The power below then lifts the midtones slightly:
    // 0.5 becomes 0.53.
    col = col / (V3{1, 1, 1} + col * 0.35f);
    return {std::pow(col.x, 0.92f), std::pow(col.y, 0.92f), std::pow(col.z, 0.92f), 1};
}

}  // namespace tarnhollow::ui
