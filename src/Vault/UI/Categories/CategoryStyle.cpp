/*
 * Holds the category look tables as function-local statics built on first call, and resolves
 * stored names against them by linear scan with fixed fallbacks. Icon names come in two forms, a
 * prefixed brand-glyph raw value or a Codicon name, and allIconNames lists the brand form first.
 */
#include "UI/Categories/CategoryStyle.h"

namespace drovane::CategoryStyle {

const std::array<PaletteColor, 8>& palette() {
    // The lambda runs once, on the first call; every later call returns the same array.
    static const std::array<PaletteColor, 8> colours = [] {
        // Components are given as fractions from 0 to 1.
        const auto rgb = [](double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); };
        return std::array<PaletteColor, 8>{{
            {QStringLiteral("blue"), rgb(0.2, 0.47, 0.96)},   {QStringLiteral("orange"), rgb(0.96, 0.56, 0.14)},
            {QStringLiteral("green"), rgb(0.2, 0.68, 0.38)},  {QStringLiteral("purple"), rgb(0.58, 0.38, 0.9)},
            {QStringLiteral("teal"), rgb(0.12, 0.62, 0.68)},  {QStringLiteral("red"), rgb(0.9, 0.3, 0.3)},
            {QStringLiteral("pink"), rgb(0.92, 0.4, 0.64)},   {QStringLiteral("grey"), rgb(0.52, 0.54, 0.6)},
        }};
    }();
    return colours;
}

QStringList paletteNames() {
    QStringList names;
    for (const PaletteColor& colour : palette()) names << colour.name;
    return names;
}

const std::array<Codicon, 36>& icons() {
    static const std::array<Codicon, 36> list = {
        Codicon::folder,     Codicon::briefcase,  Codicon::home,         Codicon::heart,    Codicon::bookmark,
        Codicon::rocket,     Codicon::flame,      Codicon::globe,        Codicon::key,      Codicon::shield,
        Codicon::database,   Codicon::server,     Codicon::cloud,        Codicon::terminal, Codicon::law,
        Codicon::mail,       Codicon::creditCard, Codicon::gift,         Codicon::book,     Codicon::beaker,
        Codicon::organization, Codicon::layers,   Codicon::tools,        Codicon::library,  Codicon::game,
        Codicon::mortarBoard, Codicon::lightbulb, Codicon::coffee,       Codicon::package,  Codicon::dashboard,
        Codicon::inbox,      Codicon::starFull,   Codicon::history,      Codicon::account,  Codicon::link,
        Codicon::note,
    };
    return list;
}

Codicon icon(const QString& name) {
    const QByteArray utf8 = name.toUtf8();
    // Codicon names are compared as UTF-8 byte views, so the match is exact and case-sensitive.
    const std::string_view wanted(utf8.constData(), size_t(utf8.size()));
    for (Codicon candidate : icons()) {
        if (Codicons::name(candidate) == wanted) return candidate;
    }
    // An unknown name resolves to folder; the stored name itself is left unchanged.
    return Codicon::folder;
}

QColor color(const QString& name) {
    for (const auto& entry : palette()) {
        if (entry.name == name) return entry.color;
    }
    // The first palette entry, blue, is the fallback.
    return palette().front().color;
}

QStringList allIconNames() {
    QStringList names;
    for (DrovaneGlyph glyph : DrovaneGlyphs::allCases()) {
        const auto raw = DrovaneGlyphs::rawValue(glyph);
        // Brand names carry the prefix so brandGlyph can tell them apart from Codicon names; the
        // lock glyph becomes drovane.lock.
        names << QLatin1String(brandPrefix) + QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    for (Codicon glyph : icons()) {
        const auto raw = Codicons::name(glyph);
        names << QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    }
    return names;
}

std::optional<DrovaneGlyph> brandGlyph(const QString& iconName) {
    const QLatin1String prefix(brandPrefix);
    // A name without the exact prefix is never a brand glyph, even when the rest matches a raw
    // value.
    if (!iconName.startsWith(prefix)) return std::nullopt;
    // The remainder after the prefix must equal a raw value exactly: drovane.note gives note,
    // drovane.Note gives nothing.
    return DrovaneGlyphs::fromRawValue(iconName.mid(prefix.size()).toStdString());
}

}  // namespace drovane::CategoryStyle
