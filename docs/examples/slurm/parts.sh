#!/bin/sh
# Renders part I of N of a video in each task I of a job array; join.sh joins the parts.
#SBATCH --job-name=galaxies
#SBATCH --array=1-8
#SBATCH --cpus-per-task=8
#SBATCH --requeue
#SBATCH --open-mode=append
#SBATCH --output=part-%a.log
seed=${SEED:-58258}
size=${SIZE:-3840x2160}
frames=${FRAMES:-801}
echo "part $SLURM_ARRAY_TASK_ID of $SLURM_ARRAY_TASK_COUNT on $(hostname)"
exec galaxy-frames --seed "$seed" --size "$size" --frames "$frames" --video "part-$SLURM_ARRAY_TASK_ID.mp4" \
    --part "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" --resume
