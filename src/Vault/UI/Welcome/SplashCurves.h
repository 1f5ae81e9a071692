#pragma once
// The welcome splash as numbers: every time curve and every placement of one frame, a pure function of the frame's
// size (points) and the time since the splash began (seconds). The drawing (SplashArt) and the tests read the same
// values. Pure; any thread.
//
// Times: the bag pops in over 0.8 s, the handle lifts between 0.25 and 1 s, the texts fade in from 0.85 s and out
// from 1.6 s, the glow rises from 1 s, the clasp pulses from 1.05 s, a ring spreads from 1.08 s, and from 1.7 to
// 3.3 s the view zooms into the keyhole until its circle is 1.25 times the frame's diagonal. At 3.5 s nothing is
// drawn any more.

namespace drovane {

struct SplashCurves {
    static constexpr double duration = 3.5;     // seconds; from then on the frame is transparent
    static constexpr double hapticTime = 1.12;  // the clasp's click
    static constexpr double zoomStart = 1.7;
    static constexpr double zoomDuration = 1.6;
    // The keyhole circle in icon space: its centre's distance below the icon's centre, and its diameter.
    static constexpr double keyholeDrop = 189.1015625;
    static constexpr double keyholeIconDiameter = 30.578125;
    // Art space (the bag's parts) onto icon space: icon = 100 + artScale × art.
    static constexpr double artScale = 0.8046875;

    static double clamp(double x);    // to [0, 1]
    static double smooth(double x);   // x² (3 − 2x)
    static double easeOut(double x);  // 1 − (1 − x)³

    static SplashCurves at(double width, double height, double time);

    double width = 0, height = 0, time = 0;

    // Time curves.
    double popIn = 0;     // a: the bag's opacity and growth, 0 to 1 over the first 0.8 s
    double zoomBase = 0;  // q: linear progress of the zoom
    double zoom = 0;      // z: eased progress of the zoom
    double hole = 0;      // k: how far the keyhole has become a hole (first 0.16 s of the zoom)
    double textIn = 0;
    double textOut = 0;
    double shadowFade = 0;  // f: 1 while the shadows show, 0 once the zoom is 30% on
    double glow = 0;        // g: the keyhole glow's opacity
    double ring = 0;        // w: the ring's progress; drawn only strictly between 0 and 1
    double handleLift = 0;  // dy: art units, negative is up
    double claspPulse = 1;  // s: the clasp's scale about its centre

    // Placement, in points of the frame.
    double iconSize = 0;              // S
    double unit = 0;                  // points per icon unit at rest
    double centreX = 0, centreY = 0;  // the icon's centre
    double scale = 0;                 // sc: the pop-in growth
    double restX = 0, restY = 0;      // the keyhole circle's centre before the zoom
    double keyholeX = 0, keyholeY = 0;
    double zoomScale = 0;  // G: points per icon unit
    double artUnit = 0;    // h: points per art unit

    bool isFinished() const { return time >= duration; }
    bool showsRing() const { return ring > 0 && ring < 1; }
    // The keyhole circle's diameter in points.
    double keyholeDiameter() const { return keyholeIconDiameter * zoomScale; }
    // The opacity of the name and tagline, and where the name's centre lies (the tagline 30 points lower).
    double textOpacity() const { return (1 - textOut) * textIn; }
    double textY() const { return centreY + 0.5 * iconSize * scale + 46 - 8 * (1 - textIn); }
    // The ring's radius in points.
    double ringRadius() const { return artUnit * (150 * easeOut(ring) + 24); }
    // Blur and vertical offset of the body's shadow, in points.
    double bodyShadowBlur() const { return 40 * unit * scale * 1024 / 300; }
    double bodyShadowOffset() const { return 22 * unit * scale * 1024 / 300; }
};

}  // namespace drovane
