function dy = decay_rhs(t, y)
  dy = -y;
