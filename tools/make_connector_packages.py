#!/usr/bin/env python3
"""Writes the local connector packages under Assets/Connectors/ (installed as
Connectors/ beside the program).

The program takes these when the download server has no package (or none is
configured): one file per design application and version, with the names and
kinds the installer looks for. Their content is ours: a small manifest of the
loopback bridge the connector plug-ins talk to. They are not loadable
plug-ins; no vendor's SDK sample or binary is used.

    tools/make_connector_packages.py [output folder, default Assets/Connectors]

The output is deterministic (fixed zip timestamps), so running it again
changes nothing unless this script changed.
"""
import json
import os
import sys
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ZIP_TIME = (2026, 1, 1, 0, 0, 0)

YEARS = ["2023", "2024", "2025", "2026"]
PHOTOSHOP_YEARS = ["2023", "2024", "2026"]


def manifest(host, version, kind):
    return (json.dumps({
        "product": "Kernova Connector",
        "host": host,
        "version": version,
        "package": kind,
        "loadable": False,
        "note": "A description of the Kernova bridge, not a plug-in binary.",
        "bridge": {
            "address": "127.0.0.1",
            "defaultPort": 48850,
            "portSetting": "ipcPort",
            "tokenFile": "$XDG_CONFIG_HOME/Kernova/connector_token",
            "protocol": "newline-delimited JSON over TCP, or HTTP POST",
            "firstMessage": {"action": "register_client", "host": host, "token": "<token>"},
        },
    }, indent=2, sort_keys=True) + "\n").encode()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as out:
        out.write(data)


def write_zip(path, entries):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            if name.endswith("/"):
                info.external_attr = (0o40755 << 16) | 0x10
                archive.writestr(info, b"")
            else:
                info.external_attr = 0o644 << 16
                info.compress_type = zipfile.ZIP_DEFLATED
                archive.writestr(info, data)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "Assets", "Connectors")
    for year in YEARS:
        write(os.path.join(out, "Illustrator", f"Kernova Connector {year}.aip"),
              manifest(f"Adobe Illustrator {year}", year, "aip"))
        write(os.path.join(out, "AfterEffects", f"Kernova Connector AE {year}.aex"),
              manifest(f"Adobe After Effects {year}", year, "aex"))
        resources = f"(Kernova Connector ID {year} Resources)/"
        write_zip(os.path.join(out, "InDesign", "Build", f"Kernova-InDesign-{year}.zip"), [
            (f"Kernova Connector ID {year}.pln", manifest(f"Adobe InDesign {year}", year, "pln")),
            (resources, b""),
            (resources + "manifest.json", manifest(f"Adobe InDesign {year}", year, "resources")),
        ])
    for year in PHOTOSHOP_YEARS:
        write(os.path.join(out, "Photoshop", f"Kernova Connector PS {year}.8li"),
              manifest(f"Adobe Photoshop {year}", year, "8li"))
    write_zip(os.path.join(out, "CorelDRAW", "Build", "Kernova-CorelDRAW-2026.zip"), [
        ("Kernova/", b""),
        ("Kernova/KernovaCorelConnector.dll", manifest("CorelDRAW Graphics Suite 2026", "2026", "dll")),
        ("Kernova/manifest.json", manifest("CorelDRAW Graphics Suite 2026", "2026", "addon")),
    ])
    write(os.path.join(out, "README.md"), README.encode())


README = """# Connector packages

Written by `tools/make_connector_packages.py`; do not edit by hand.

These are the local packages the Host Connectors settings install when the
download server has none (no server is configured by default). Each has the
name and kind the installer looks for (`.aip`, `.8li`, `.aex`, the InDesign
zip with its `.pln` and resources folder, the CorelDRAW zip with its
`Kernova/` folder), but its content is only a JSON manifest of the Kernova
bridge: the loopback address and port, the token file and the protocol.

They are not loadable plug-ins: a design application ignores them. No
vendor's SDK sample or binary is part of them.
"""

if __name__ == "__main__":
    main()
