; Words festival's English voice says wrongly by its own rules: (word part-of-speech (syllables)).
; Loaded before every batch of the pack's English voices.
(lex.add.entry '("pome" n (((p ow m) 1))))
