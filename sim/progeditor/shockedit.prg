# A hot/cold chamber shock test: segment 0 the load in the hot chamber, segment 1 in the cold.
segments 1800 2700
count 25
channel conschaud -80 200 120 125
channel consfroid -100 20 -50 -40
