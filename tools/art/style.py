"""The family's palette and type sizes, shared by every picture."""

CHASSIS_TOP = "#2a272d"
CHASSIS_BOTTOM = "#1c1a1f"
CHASSIS_EDGE = "#0d0c0f"
FOOTER = "#151317"

INK = "#d9d4dc"          # printed scale and captions on the dark panel
INK_DIM = "#8c8691"      # minor ticks
ACCENT = "#e08a4a"       # copper: brand, 0 dB, the part of a scale that means "beyond unity"
ACCENT_DIM = "#9c5f36"

TAB_TOP = "#d8d3cc"      # light tabs under the editor's black caption text
TAB_BOTTOM = "#bdb7b0"
TAB_EDGE = "#6f6a66"

WINDOW = "#0b0a0c"       # dark windows under the editor's white text
WINDOW_EDGE = "#4a4550"

SOCKET = "#0e0d10"

MAKER = "VELQUOR"

TITLE_SIZE = 56
BRAND_SIZE = 19
CAPTION_SIZE = 17        # captions printed by the art itself (meters, lamps, preset buttons)
SMALL_SIZE = 14          # meter scale numbers
