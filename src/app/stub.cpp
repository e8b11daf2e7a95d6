// Keeps the toy library non-empty while its folders fill.
