"""One module per product: each defines PRODUCT, a layout.Product table. Every module of this
package is a product; they are listed in the family's order, then any others by name."""

import importlib
import pkgutil

_ORDER = ("delay", "crusher", "spindra", "chorus", "compressor")
_names = sorted((m.name for m in pkgutil.iter_modules(__path__)),
                key=lambda n: (_ORDER.index(n) if n in _ORDER else len(_ORDER), n))

PRODUCTS = tuple(importlib.import_module(f"products.{n}").PRODUCT for n in _names)
