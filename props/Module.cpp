// Registers this module's component types.

