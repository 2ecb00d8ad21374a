#!/usr/bin/env python3
"""Marks the plug-in's editor window of track "T" as open in a session file, so Ardour opens it on load.
  open-editor-on-load.py SESSION.ardour PLUGIN_TYPE(vst3|lxvst)"""
import sys
import xml.etree.ElementTree as ET

path, kind = sys.argv[1], sys.argv[2]
tree = ET.parse(path)
root = tree.getroot()
route = next(r for r in root.iter("Route") if r.get("name") == "T")
processor = next(p for p in route.iter("Processor") if p.get("type") == kind)
extra = root.find("Extra")
if extra is None:
    extra = ET.SubElement(root, "Extra")
ui = extra.find("UI")
if ui is None:
    ui = ET.SubElement(extra, "UI")
window = ET.SubElement(ui, "Window")
window.set("name", f"P-{route.get('id')}-{processor.get('id')}")
window.set("visible", "1")
window.set("custom-ui", "1")
window.set("x-off", "40")
window.set("y-off", "40")
tree.write(path, encoding="UTF-8", xml_declaration=True)
print(window.get("name"))
