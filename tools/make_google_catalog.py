#!/usr/bin/env python3
"""Writes Data/google_fonts_catalog.json and Data/google_variable_fonts.json.

Source: the npm package google-font-metadata (MIT licence, notice kept in
Data/google-font-metadata-LICENSE). Fetch and unpack it, then run:

    npm pack google-font-metadata@6.0.8 && tar xzf google-font-metadata-6.0.8.tgz
    python3 tools/make_google_catalog.py package/data Data

Read from the package: data/api-response.json (families, categories, subsets,
variants, versions), data/google-fonts-v2.json (per-style static files on the
static host), data/variable.json (variable families and their axes),
data/licenses.json (licence folder of the repository), data/axis-registry.json
(axis names), data/icons-static.json and data/icons-variable.json (the
Material icon families, which live in their own repository).

Every family points at its file in the Google Fonts repository as served by
the CDN mirror; static styles also carry their file on the static host as a
second address. The output is deterministic (sorted keys, stable order), so a
re-run over the same package changes nothing.
"""

import json
import os
import sys

CDN = "https://cdn.jsdelivr.net/gh/google/fonts@main/"
RAW_ICONS = "https://raw.githubusercontent.com/google/material-design-icons/master/"

STYLE_NAMES = {
    "100": "Thin", "200": "ExtraLight", "300": "Light", "400": "Regular", "500": "Medium",
    "600": "SemiBold", "700": "Bold", "800": "ExtraBold", "900": "Black",
}

CATEGORIES = {
    "sans-serif": "Sans Serif", "serif": "Serif", "display": "Display",
    "handwriting": "Handwriting", "monospace": "Monospace",
}

COLOR_FAMILIES = {
    "aref ruqaa ink", "bitcount grid double ink", "bitcount grid single ink", "bitcount ink",
    "bitcount prop double ink", "bitcount prop single ink", "bitcount single ink", "blaka ink",
    "bungee spice", "bungee tint", "cairo play", "coral pixels", "foldit", "honk", "kalnia glaze",
    "nabla", "noto color emoji", "noto znamenny musical notation", "reem kufi fun", "reem kufi ink",
    "sixtyfour convergence",
}

LICENCE_FOLDERS = {"Apache License": "apache", "Ubuntu Font License": "ufl"}

ICON_FILES = {
    "Material Icons": "font/MaterialIcons-Regular.ttf",
    "Material Icons Outlined": "font/MaterialIconsOutlined-Regular.otf",
    "Material Icons Round": "font/MaterialIconsRound-Regular.otf",
    "Material Icons Sharp": "font/MaterialIconsSharp-Regular.otf",
    "Material Icons Two Tone": "font/MaterialIconsTwoTone-Regular.otf",
    "Material Symbols Outlined": "variablefont/MaterialSymbolsOutlined[FILL,GRAD,opsz,wght].ttf",
    "Material Symbols Rounded": "variablefont/MaterialSymbolsRounded[FILL,GRAD,opsz,wght].ttf",
    "Material Symbols Sharp": "variablefont/MaterialSymbolsSharp[FILL,GRAD,opsz,wght].ttf",
}


def load(folder, name):
    with open(os.path.join(folder, name), encoding="utf-8") as f:
        return json.load(f)


def squeeze(name):
    return name.replace(" ", "").replace("-", "").replace("_", "")


def style_of(variant):
    """api-response variant ("regular", "700italic") -> (name, weight, italic)."""
    italic = variant.endswith("italic")
    weight = variant[:-len("italic")] if italic else variant
    if weight in ("", "regular"):
        weight = "400"
    name = STYLE_NAMES.get(weight, weight)
    if italic:
        name = "Italic" if name == "Regular" else name + " Italic"
    return name, int(weight), italic


def primary_script(subsets):
    if not subsets or "latin" in subsets:
        return "latin"
    first = subsets[0]
    if first.startswith("chinese"):
        return "chinese"
    if first in ("symbols", "math", "symbols2"):
        return "symbol"
    return first.replace("-", "_")


def static_ttf(v2_entry, weight, italic):
    """The static-host truetype address of one style, or empty."""
    styles = (v2_entry or {}).get("variants", {}).get(str(weight), {})
    per_subset = styles.get("italic" if italic else "normal", {})
    for subset in sorted(per_subset):
        url = per_subset[subset].get("url", {}).get("truetype", "")
        if url.startswith("https://") and url.endswith(".ttf"):
            return url
    return ""


def axis_list(axes, registry):
    out = []
    for tag in sorted(axes):
        if tag == "ital":  # the repository keeps italics in their own file
            continue
        a = axes[tag]
        out.append({
            "tag": tag,
            "name": registry.get(tag, tag),
            "min": float(a["min"]),
            "max": float(a["max"]),
            "default": float(a["default"]),
        })
    return out


def main(src, out_dir):
    api = load(src, "api-response.json")
    v2 = load(src, "google-fonts-v2.json")
    variable = load(src, "variable.json")
    licences = load(src, "licenses.json")
    registry = {a["tag"]: a["name"] for a in load(src, "axis-registry.json")}
    icons_static = load(src, "icons-static.json")
    icons_variable = load(src, "icons-variable.json")

    variable_by_name = {v["family"].lower(): v for v in variable.values()}
    catalog = []
    variable_doc = {}

    for fam in api:
        name = fam["family"].strip()
        key = name.lower()
        fid = key.replace(" ", "-")
        licence = licences.get(fid, {}).get("license", {}).get("type", "")
        folder = next((f for prefix, f in LICENCE_FOLDERS.items() if licence.startswith(prefix)), "ofl")
        base = CDN + folder + "/" + squeeze(key) + "/"
        file_stem = name.replace(" ", "")
        is_color = key in COLOR_FAMILIES or "color" in key
        category = "Color" if is_color else CATEGORIES.get(fam["category"], fam["category"].title())

        var = variable_by_name.get(key)
        tags = sorted(t for t in (var or {}).get("axes", {}) if t != "ital")
        has_italic = any(v.endswith("italic") for v in fam["variants"])
        variable_url = ""
        if tags:
            variable_url = base + file_stem + "[" + ",".join(tags) + "].ttf"
            variable_doc[key] = {"family": name, "axes": axis_list(var["axes"], registry)}

        variants = []
        for v in fam["variants"]:
            sname, weight, italic = style_of(v)
            if variable_url:
                url = variable_url.replace("[", "-Italic[", 1) if italic and has_italic else variable_url
            else:
                url = base + file_stem + "-" + sname.replace(" ", "") + ".ttf"
            entry = {"name": sname, "url": url, "upstreamUrl": url, "weight": weight, "isItalic": italic}
            fallback = static_ttf(v2.get(fid), weight, italic)
            if fallback and not variable_url:
                entry["fallbackUrl"] = fallback
            variants.append(entry)

        family = {
            "family": name,
            "category": category,
            "variantCount": len(variants),
            "variants": variants,
            "version": fam.get("version", ""),
            "lastModified": fam.get("lastModified", ""),
            "primaryScript": primary_script(fam.get("subsets", [])),
            "subsets": fam.get("subsets", []),
            "downloadUrl": variable_url or (variants[0]["url"] if variants else ""),
            "upstreamUrl": variable_url or (variants[0]["upstreamUrl"] if variants else ""),
            "isColor": is_color,
            "isVariable": bool(variable_url),
        }
        catalog.append(family)

    # The icon families come from their own repository on the raw-file host.
    icons = list(icons_static.values()) + list(icons_variable.values())
    for icon in icons:
        name = icon["family"]
        if name not in ICON_FILES or any(f["family"] == name for f in catalog):
            continue
        url = RAW_ICONS + ICON_FILES[name]
        is_variable = "[" in url
        catalog.append({
            "family": name,
            "category": "Monospace",
            "variantCount": 1,
            "variants": [{"name": "Regular", "url": url, "upstreamUrl": url, "weight": 400, "isItalic": False}],
            "version": icon.get("version", ""),
            "lastModified": icon.get("lastModified", ""),
            "primaryScript": "symbol",
            "subsets": icon.get("subsets", []),
            "downloadUrl": url,
            "upstreamUrl": url,
            "isColor": False,
            "isVariable": is_variable,
        })
        if is_variable:
            variable_doc[name.lower()] = {"family": name, "axes": axis_list(icon.get("axes", {}), registry)}

    catalog.sort(key=lambda f: f["family"].lower())
    with open(os.path.join(out_dir, "google_fonts_catalog.json"), "w", encoding="utf-8") as f:
        json.dump(catalog, f, ensure_ascii=False, separators=(",", ":"))
        f.write("\n")
    with open(os.path.join(out_dir, "google_variable_fonts.json"), "w", encoding="utf-8") as f:
        json.dump(variable_doc, f, ensure_ascii=False, sort_keys=True, separators=(",", ":"))
        f.write("\n")
    variants = sum(len(f["variants"]) for f in catalog)
    print(f"{len(catalog)} families, {variants} variants, {len(variable_doc)} variable families")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_google_catalog.py <package/data> <output folder>")
    main(sys.argv[1], sys.argv[2])
