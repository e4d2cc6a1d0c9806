// Replaced by the generated schema units.
