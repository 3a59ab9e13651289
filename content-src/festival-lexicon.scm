; Words festival's English voice says wrongly by its own rules: (word part-of-speech (syllables)).
; Loaded before every batch of the pack's English voices.
(lex.add.entry '("pome" n (((p ow m) 1))))
(lex.add.entry '("trapezium" n (((t r ax) 0) ((p iy) 1) ((z iy) 0) ((ax m) 0))))
(lex.add.entry '("ladyfinger" n (((l ey) 1) ((d iy) 0) ((f ih ng) 2) ((g er) 0))))
(lex.add.entry '("camomile" n (((k ae) 1) ((m ax) 0) ((m ay l) 2))))
