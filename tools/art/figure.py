"""The robed figure with outstretched arms, shared by the title picture and the
window icon, as a polygon in unit coordinates (x right, y down, 0..1)."""

ROBE = [
    (0.500, 0.060),                                     # tip of the hood
    (0.565, 0.100), (0.600, 0.170), (0.605, 0.245),     # hood, right side
    (0.700, 0.275), (0.830, 0.285), (0.950, 0.275),     # right arm, top
    (0.985, 0.300), (0.960, 0.330),                     # right hand
    (0.900, 0.345), (0.860, 0.420), (0.780, 0.470),     # right sleeve hanging
    (0.700, 0.455), (0.650, 0.420),                     # right armpit
    (0.700, 0.700), (0.760, 0.950),                     # robe, right side
    (0.660, 0.930), (0.580, 0.960), (0.500, 0.935),     # hem
    (0.420, 0.960), (0.340, 0.930), (0.240, 0.950),
    (0.300, 0.700), (0.350, 0.420),                     # robe, left side
    (0.300, 0.455), (0.220, 0.470), (0.140, 0.420),     # left sleeve hanging
    (0.100, 0.345), (0.040, 0.330), (0.015, 0.300),     # left hand
    (0.050, 0.275), (0.170, 0.285), (0.300, 0.275),     # left arm, top
    (0.395, 0.245), (0.400, 0.170), (0.435, 0.100),     # hood, left side
]

# the dark opening of the hood
FACE = (0.500, 0.180, 0.042, 0.055)   # centre x, centre y, radius x, radius y


def robe_points(x0, y0, w, h):
    return [(x0 + x * w, y0 + y * h) for x, y in ROBE]
