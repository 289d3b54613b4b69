# A three-chamber thermal-shock test: cold dwell, hot dwell, return to cold.
segments 3600 3600 60
count 10
channel ConsNacelle -80 220 -40 150 -40
channel ConsChaud 40 220 150 150 150
channel ConsFroid -80 20 -40 -40 -40
channel Nacelle-Froi -80 20 -40 -40 -40
channel DefrostCycle 0 999 100 100 100
channel Cycles 0 9999 10
