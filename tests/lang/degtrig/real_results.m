% NaN stays a real NaN in the inverses; a single element outside [-1, 1]
% makes the whole array complex.
disp(asind(NaN))
disp(acosd([0.5 NaN]))
disp(asind([0.5 2]))
disp(hypot(3 + 4i, 12i))
