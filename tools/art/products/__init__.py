"""One module per product: each defines PRODUCT, a layout.Product table."""

from products import delay

PRODUCTS = (delay.PRODUCT,)
