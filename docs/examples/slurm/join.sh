#!/bin/sh
# Joins the N parts that parts.sh rendered into galaxies.mp4: sbatch --dependency=afterok:JOB join.sh N
#SBATCH --job-name=galaxies-join
#SBATCH --requeue
#SBATCH --output=join.log
parts=${1:?give the number of parts}
exec galaxy-frames --join galaxies.mp4 $(seq -f 'part-%g.mp4' "$parts")
